// Figures for the herd store: importing a full 64 MiB download (decoding
// included) against what a user would do by hand, sqlite3's .import of the
// download's BT CSV; importing the same file again; the store's size against
// the data file; the herd views' queries for 2,000 animals over a year; and
// loading an animal's timeline of twelve downloads.
//
//   bench_herd [--keep DIR]

#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "herd/HerdStore.h"
#include "herd/SqliteConnection.h"
#include "sim/LoggerStreamGenerator.h"
#include "sim/SimulatedLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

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

// A download of `stream` by logger `logger` with implant `implant`, started
// at `start`.
DataDocument download(const std::vector<std::uint8_t>& stream, std::size_t bytes, int logger,
                      int implant, const QDateTime& start)
{
    SimulatedLogger::StatusBlock header = SimulatedLogger::typicalStatus();
    const auto n = static_cast<std::uint32_t>(bytes);
    for (int i = 0; i < 4; ++i)
        header[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    header[46] = static_cast<std::uint8_t>(implant);
    header[47] = static_cast<std::uint8_t>(logger);
    const int fields[6] = {start.time().second(), start.time().minute(),
                           start.time().hour(),   start.date().day(),
                           start.date().month(),  start.date().year() - 2000};
    for (int i = 0; i < 6; ++i)
        header[53 + static_cast<std::size_t>(i)] = bcd(fields[i]);
    QByteArray bytesOut(reinterpret_cast<const char*>(header.data()), 72);
    bytesOut.append(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(bytes));
    return DataDocument(bytesOut);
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

qint64 storeBytes(const QString& path)
{
    qint64 total = 0;
    for (const char* suffix : {"", "-wal", "-shm"})
        total += QFileInfo(path + QLatin1String(suffix)).size();
    return total;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QString dir = scratch.path();
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--keep")) {
        dir = args[2];
        QDir().mkpath(dir);
    }

    std::printf("generating a full 64 MiB memory...\n");
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    LoggerStreamGenerator generator(start, 4);
    std::vector<std::uint8_t> stream = generator.generate(DataFile::MaxDataBytes);
    stream.resize(DataFile::MaxDataBytes);
    const QString file = QDir(dir).filePath(QStringLiteral("Cow12.bin"));
    {
        const DataDocument document = download(stream, stream.size(), 12, 7, start);
        if (!DataFile::save(file, document))
            return 1;
        // The user's way: the BT export, then sqlite3's .import of it.
        QString error;
        if (!CsvExport::write(document, CsvExport::exportPath(file, QStringLiteral("BT")),
                              CsvExport::exportPath(file, QStringLiteral("HB")),
                              CivilTime::fromFields(2024, 6, 1, 12, 0, 0), &error))
            return 1;
    }
    const qint64 fileBytes = QFileInfo(file).size();

    std::printf("\n1. A full 64 MiB download\n");
    QElapsedTimer t;
    t.start();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QDir(dir).filePath(QStringLiteral("byhand.sqlite")), QStringLiteral(".mode csv"),
                  QStringLiteral(".import %1 records")
                      .arg(CsvExport::exportPath(file, QStringLiteral("BT")))});
    const bool ran = sqlite.waitForFinished(600'000) && sqlite.exitCode() == 0;
    const double byHand = seconds(t);
    if (ran)
        std::printf("   sqlite3 .import of its BT CSV:          %6.2f s\n", byHand);
    else
        std::printf("   sqlite3 .import: not run (%s)\n", qPrintable(sqlite.errorString()));

    const QString storePath = QDir(dir).filePath(QStringLiteral("herd.sqlite"));
    double first = 0;
    {
        auto store = openStore(storePath);
        if (!store)
            return 1;
        t.restart();
        const ImportResult r = store->importFile(file);
        first = seconds(t);
        if (!r.ok()) {
            std::printf("import failed: %s\n", qPrintable(r.message));
            return 1;
        }
        std::printf(
            "   herd import, decoding included:         %6.2f s  (%zu records, aim < 10 s%s)\n",
            first, r.records,
            ran ? qPrintable(QStringLiteral(", %1x faster than by hand, aim >= 2x")
                                 .arg(byHand / first, 0, 'f', 1))
                : "");
        t.restart();
        const ImportResult again = store->importFile(file);
        std::printf("   the same file again:                    %6.2f s  (%zu new, aim < 1 s)\n",
                    seconds(t), again.newRecords);
    }
    // Closing the store folds its write-ahead log into the file.
    const qint64 size = storeBytes(storePath);
    std::printf("   store size: %.1f MiB for a %.1f MiB data file: %.2fx (aim <= 1.5x)\n",
                static_cast<double>(size) / 1048576.0, static_cast<double>(fileBytes) / 1048576.0,
                static_cast<double>(size) / static_cast<double>(fileBytes));

    std::printf("\n2. An animal's timeline of 12 monthly downloads of one session\n");
    {
        const QString path = QDir(dir).filePath(QStringLiteral("year.sqlite"));
        auto store = openStore(path);
        // A year at a record a minute: about 9 MB of memory.
        const std::size_t month = 31 * 1440 * 17;
        double importing = 0;
        for (int m = 1; m <= 12; ++m) {
            const DataDocument d =
                download(stream, month * static_cast<std::size_t>(m), 12, 7, start);
            t.restart();
            if (!store->importDocument(d, QStringLiteral("month%1.bin").arg(m), {}).ok())
                return 1;
            importing += seconds(t);
        }
        const auto animals = store->animals();
        t.restart();
        const auto timeline = store->timeline(animals.front().id);
        const double load = seconds(t);
        t.restart();
        const RecordIndex index =
            timeline->toRecordIndex(HerdTimeline::Clock::LocalTime, store->zone());
        std::printf("   12 imports: %.2f s in all; timeline of %zu records loaded in %.3f s, "
                    "indexed for the explorer in %.3f s (aim well under 1 s)\n",
                    importing, timeline->recordCount(), load, seconds(t));
    }

    std::printf("\n3. The herd views for 2,000 animals x 365 days\n");
    {
        const QString path = QDir(dir).filePath(QStringLiteral("herd2000.sqlite"));
        {
            auto made = openStore(path);
        }
        QString error;
        auto db = SqliteConnection::open(path, false, &error);
        db->beginWrite();
        auto animal = db->prepare(QStringLiteral(
            "INSERT INTO animal (id, name, ear_tag, notes, created_utc, automatic) VALUES (?, ?, "
            "'', '', 0, 0)"));
        auto deployment = db->prepare(QStringLiteral(
            "INSERT INTO deployment (id, animal_id, logger_id, implant_id, from_utc, "
            "from_automatic, records, days) VALUES (?, ?, ?, ?, 0, 0, 525600, 365)"));
        // A session of a year and twelve downloads per animal.
        auto session = db->prepare(QStringLiteral(
            "INSERT INTO session (id, logger_id, logging_start, logging_start_time, implant_id, "
            "interval_s, utc_offset_s, stream_bytes, records, undated_records, hr_values, "
            "first_time, last_time) VALUES (?, ?, ?, ?, ?, 60, 3600, 9000000, 525600, 0, 0, ?, "
            "?)"));
        auto download = db->prepare(QStringLiteral(
            "INSERT INTO download (session_id, implant_id, stream_bytes, file_bytes, sha256, "
            "source, path, imported_utc, records, new_records) VALUES (?, ?, ?, ?, ?, 'base', "
            "'x.bin', ?, 0, 0)"));
        auto day = db->prepare(QStringLiteral(
            "INSERT INTO day_summary VALUES (?, ?, 1440, 1400, 9700, 10200, 13720000, 500000, "
            "16777215, 16777215, ?, ?, ?, ?, 9900)"));
        const std::int64_t firstDay = 19723; // 2024-01-01
        for (int a = 1; a <= 2000; ++a) {
            animal->bindInt(1, a);
            animal->bindText(2, QStringLiteral("Cow %1").arg(a, 4, 10, QLatin1Char('0')));
            animal->run();
            animal->reset();
            deployment->bindInt(1, a);
            deployment->bindInt(2, a);
            deployment->bindInt(3, a % 256);
            deployment->bindInt(4, a / 256);
            deployment->run();
            deployment->reset();
            session->bindInt(1, a);
            session->bindInt(2, a % 256);
            session->bindText(3, QStringLiteral("2024-01-01 00:00:%1").arg(a / 256));
            session->bindInt(4, 19723 * 86400);
            session->bindInt(5, a / 256);
            session->bindInt(6, 19723 * 86400);
            session->bindInt(7, 20088 * 86400);
            session->run();
            session->reset();
            for (int m = 1; m <= 12; ++m) {
                download->bindInt(1, a);
                download->bindInt(2, a / 256);
                download->bindInt(3, m * 750000);
                download->bindInt(4, m * 750000 + 81);
                download->bindText(5, QStringLiteral("%1-%2").arg(a).arg(m));
                download->bindInt(6, (19723 + 31 * m) * 86400);
                download->run();
                download->reset();
            }
        }
        for (std::int64_t d = firstDay; d < firstDay + 365; ++d)
            for (int a = 1; a <= 2000; ++a) {
                day->bindInt(1, d);
                day->bindInt(2, a);
                day->bindInt(3, QRandomGenerator::global()->bounded(3));
                day->bindInt(4, d * 86400);
                day->bindInt(5, d * 86400 + 86340);
                day->bindInt(6, d * 86400 + 86340);
                day->run();
                day->reset();
            }
        db->commit();
        db.reset();
        auto store = openStore(path);
        t.restart();
        const auto animals = store->animals();
        const double list = seconds(t);
        t.restart();
        const auto cells = store->daySummaries(firstDay, firstDay + 364);
        const double map = seconds(t);
        std::printf("   animals table: %zu animals in %.3f s; heat map: %zu days in %.3f s; "
                    "together %.3f s (aim < 0.5 s)\n",
                    animals.size(), list, cells.size(), map, list + map);
    }
    return 0;
}
