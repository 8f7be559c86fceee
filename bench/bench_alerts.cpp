// Figures for the health alerts: every detector over a full 64 MiB
// download (about eight years of one cow at a record a minute); a one-day
// import per animal with the re-evaluation of its alerts; and the worklist
// of 2,000 animals.
//
//   bench_alerts

#include "data/DataDocument.h"
#include "data/DataFile.h"
#include "herd/AlertDetectors.h"
#include "herd/AlertWorklist.h"
#include "herd/HerdStore.h"
#include "herd/SqliteConnection.h"
#include "sim/LoggerStreamGenerator.h"
#include "sim/SimulatedLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

std::uint8_t bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}

DataDocument download(const std::vector<std::uint8_t>& stream, std::size_t bytes, int logger,
                      int implant, const QDateTime& start)
{
    SimulatedLogger::StatusBlock header = SimulatedLogger::typicalStatus();
    const auto n = static_cast<std::uint32_t>(bytes);
    for (std::size_t i = 0; i < 4; ++i)
        header[20 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    header[46] = static_cast<std::uint8_t>(implant);
    header[47] = static_cast<std::uint8_t>(logger);
    const int fields[6] = {start.time().second(), start.time().minute(),
                           start.time().hour(),   start.date().day(),
                           start.date().month(),  start.date().year() - 2000};
    for (std::size_t i = 0; i < 6; ++i)
        header[53 + i] = bcd(fields[i]);
    QByteArray out(reinterpret_cast<const char*>(header.data()), 72);
    out.append(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(bytes));
    return DataDocument(out);
}

std::unique_ptr<HerdStore> openStore(const QString& path)
{
    QString error;
    const auto location = StoreLocation::parse(QStringLiteral("sqlite:") + path, &error);
    HerdStore::OpenOptions options;
    options.timeZoneForNewStore = "Europe/Berlin";
    auto opened = HerdStore::open(*location, options);
    if (!opened.store)
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
    return std::move(opened.store);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QDir dir(scratch.path());
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));

    std::printf("1. Every detector over a full 64 MiB download\n");
    {
        LoggerStreamGenerator generator(start, 4, 5);
        generator.setDrinking(true);
        for (int f = 0; f < 40; ++f)
            generator.addFever(start.addDays(30 + 70 * f), 30, 1.5);
        std::vector<std::uint8_t> stream = generator.generate(DataFile::MaxDataBytes);
        stream.resize(DataFile::MaxDataBytes);
        auto store = openStore(dir.filePath(QStringLiteral("one.sqlite")));
        if (!store || !store
                           ->importDocument(download(stream, stream.size(), 12, 7, start),
                                            QStringLiteral("full.bin"), ImportOptions{})
                           .ok())
            return 1;
        const auto timeline = store->timeline(store->animals().front().id);
        if (!timeline)
            return 1;
        const AnimalSeries series{timeline->recordUtc, timeline->body, timeline->activity,
                                  timeline->headChanges};
        AnimalFacts facts;
        double best = 1e9;
        std::size_t alerts = 0;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            const auto result = AlertDetectors::all(series, store->zone(), facts, AlertSettings{});
            best = std::min(best, seconds(t));
            alerts = result.alerts.size();
        }
        std::printf("   %zu records, %zu alerts: %.3f s (best of 3; aim < 1 s)\n", series.size(),
                    alerts, best);
    }

    std::printf("\n2. A one-day import per animal, its alerts worked out again\n");
    {
        auto store = openStore(dir.filePath(QStringLiteral("daily.sqlite")));
        if (!store)
            return 1;
        constexpr int Animals = 20;
        std::vector<std::vector<std::uint8_t>> memories;
        std::vector<std::size_t> monthBytes;
        for (int a = 0; a < Animals; ++a) {
            LoggerStreamGenerator generator(start, 4, 100 + a);
            generator.setDrinking(true);
            generator.addFever(start.addDays(20), 30, 1.4);
            memories.push_back(generator.generate(32 * 1440 * 20));
            // About 19.5 bytes a record: a month, then a month and a day.
            monthBytes.push_back(static_cast<std::size_t>(30 * 1440 * 19.5));
            if (!store
                     ->importDocument(
                         download(memories.back(), monthBytes.back(), 1 + a, 100 + a, start),
                         QStringLiteral("a%1.bin").arg(a), ImportOptions{})
                     .ok())
                return 1;
        }
        std::vector<double> times;
        for (int a = 0; a < Animals; ++a) {
            const std::size_t bytes = monthBytes[static_cast<std::size_t>(a)] + 1440 * 20;
            const DataDocument next =
                download(memories[static_cast<std::size_t>(a)], bytes, 1 + a, 100 + a, start);
            QElapsedTimer t;
            t.start();
            const ImportResult r =
                store->importDocument(next, QStringLiteral("b%1.bin").arg(a), ImportOptions{});
            times.push_back(seconds(t));
            if (!r.ok())
                return 1;
        }
        std::sort(times.begin(), times.end());
        std::printf("   %d animals with a month each, one more day imported: median %.1f ms, "
                    "slowest %.1f ms per animal, decoding and storing included (aim < 50 ms)\n",
                    Animals, times[times.size() / 2] * 1000, times.back() * 1000);
    }

    std::printf("\n3. The worklist of 2,000 animals\n");
    {
        const QString path = dir.filePath(QStringLiteral("herd2000.sqlite"));
        {
            auto made = openStore(path);
        }
        QString error;
        auto db = SqliteConnection::open(path, false, &error);
        if (!db || !db->beginWrite())
            return 1;
        auto animal = db->prepare(QStringLiteral(
            "INSERT INTO animal (id, name, ear_tag, notes, created_utc, automatic) VALUES (?, ?, "
            "?, '', 0, 0)"));
        auto alert = db->prepare(QStringLiteral(
            "INSERT INTO alert (animal_id, kind, start_utc, end_utc, raised_utc, ongoing, peak, "
            "peak_utc, baseline, threshold, extra, state, note, marked_by, marked_utc, found_utc, "
            "updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 38.6, 39.4, NULL, ?, '', '', NULL, ?, "
            "?)"));
        const char* kinds[] = {"fever",   "fever-fixed", "heat",
                               "calving", "not-heard",   "implant-unheard"};
        const char* states[] = {"open", "open", "checked", "treated", "no-issue"};
        const std::int64_t now = 1'735'000'000;
        std::int64_t alerts = 0;
        for (int a = 1; a <= 2000; ++a) {
            animal->bindInt(1, a);
            animal->bindText(2, QStringLiteral("Cow %1").arg(a, 4, 10, QLatin1Char('0')));
            animal->bindText(3, QStringLiteral("DE %1").arg(a));
            animal->run();
            animal->reset();
            // A year of alerts: a dozen per animal.
            for (int k = 0; k < 12; ++k, ++alerts) {
                const std::int64_t s = now - (k * 30 + a % 30) * 86400;
                alert->bindInt(1, a);
                alert->bindText(2, QString::fromLatin1(kinds[(a + k) % 6]));
                alert->bindInt(3, s);
                alert->bindInt(4, s + 20 * 3600);
                alert->bindInt(5, s + 2 * 3600);
                alert->bindInt(6, k == 0 ? 1 : 0);
                alert->bindDouble(7, 39.5 + (a % 10) / 10.0);
                alert->bindInt(8, s + 5 * 3600);
                alert->bindText(9, QString::fromLatin1(states[(a * 7 + k) % 5]));
                alert->bindInt(10, s + 3 * 3600);
                alert->bindInt(11, s + 21 * 3600);
                alert->run();
                alert->reset();
            }
        }
        if (!db->commit())
            return 1;
        db.reset();
        auto store = openStore(path);
        AlertWorklist worklist(store.get());
        QElapsedTimer t;
        t.start();
        worklist.refresh();
        const double open = seconds(t);
        const int openRows = worklist.rowCount();
        t.restart();
        worklist.setOpenOnly(false);
        const double all = seconds(t);
        std::printf("   %lld alerts: the open worklist (%d rows) in %.3f s, every alert (%d rows) "
                    "in %.3f s (aim < 0.5 s)\n",
                    static_cast<long long>(alerts), openRows, open, worklist.rowCount(), all);
    }
    return 0;
}
