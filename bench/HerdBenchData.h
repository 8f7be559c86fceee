#pragma once

// What the herd benchmarks share: downloads of a generated memory, a store
// opened in a fixed time zone, and a herd of many animals over a year
// written straight into a store's tables (what years of imports leave).

#include "data/DataDocument.h"
#include "herd/HerdConnection.h"
#include "herd/HerdOverview.h"
#include "herd/HerdStore.h"
#include "sim/SimulatedLogger.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace HerdBench {

inline double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// A download of the first `bytes` of `stream` by logger `logger` with
// implant `implant`, started at `start`.
inline DataDocument download(const std::vector<std::uint8_t>& stream, std::size_t bytes, int logger,
                             int implant, const QDateTime& start)
{
    const auto bcd = [](int v) { return static_cast<std::uint8_t>((v / 10) * 16 + v % 10); };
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

inline std::unique_ptr<HerdStore> openStore(const QString& url)
{
    QString error;
    const auto location = StoreLocation::parse(url, &error);
    if (!location) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    HerdStore::OpenOptions options;
    options.timeZoneForNewStore = "Europe/Berlin";
    auto opened = HerdStore::open(*location, options);
    if (!opened.store)
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
    return std::move(opened.store);
}

inline constexpr std::int64_t FirstDay = 19723; // 2024-01-01

// `animals` animals, each with a deployment, a session of a year, twelve
// downloads and a daily summary for each of `days` days, in one
// transaction of bulk inserts (on any backend). False on an error.
inline bool fillHerd(HerdConnection& db, int animals, int days)
{
    if (!db.beginWrite())
        return false;
    auto animal = db.bulkInsert(QStringLiteral("animal"),
                                {QStringLiteral("id"), QStringLiteral("name"),
                                 QStringLiteral("ear_tag"), QStringLiteral("notes"),
                                 QStringLiteral("created_utc"), QStringLiteral("automatic")},
                                {});
    for (int a = 1; animal && a <= animals; ++a) {
        HerdStatement& r = animal->row();
        r.bindInt(1, a);
        r.bindText(2, QStringLiteral("Cow %1").arg(a, 4, 10, QLatin1Char('0')));
        r.bindText(3, {});
        r.bindText(4, {});
        r.bindInt(5, 0);
        r.bindInt(6, 0);
        animal->add();
    }
    if (!animal || !animal->finish())
        return false;
    auto deployment = db.bulkInsert(QStringLiteral("deployment"),
                                    {QStringLiteral("id"), QStringLiteral("animal_id"),
                                     QStringLiteral("logger_id"), QStringLiteral("implant_id"),
                                     QStringLiteral("from_utc"), QStringLiteral("from_automatic"),
                                     QStringLiteral("records"), QStringLiteral("days")},
                                    {});
    for (int a = 1; deployment && a <= animals; ++a) {
        HerdStatement& r = deployment->row();
        r.bindInt(1, a);
        r.bindInt(2, a);
        r.bindInt(3, a % 256);
        r.bindInt(4, a / 256);
        r.bindInt(5, 0);
        r.bindInt(6, 0);
        r.bindInt(7, 1440LL * days);
        r.bindInt(8, days);
        deployment->add();
    }
    if (!deployment || !deployment->finish())
        return false;
    auto session = db.bulkInsert(
        QStringLiteral("session"),
        QStringList{QStringLiteral("id"), QStringLiteral("logger_id"),
                    QStringLiteral("logging_start"), QStringLiteral("logging_start_time"),
                    QStringLiteral("implant_id"), QStringLiteral("interval_s"),
                    QStringLiteral("utc_offset_s"), QStringLiteral("stream_bytes"),
                    QStringLiteral("records"), QStringLiteral("undated_records"),
                    QStringLiteral("hr_values"), QStringLiteral("first_time"),
                    QStringLiteral("last_time")},
        {});
    for (int a = 1; session && a <= animals; ++a) {
        HerdStatement& r = session->row();
        r.bindInt(1, a);
        r.bindInt(2, a % 256);
        r.bindText(3, QStringLiteral("2024-01-01 00:00:%1").arg(a / 256));
        r.bindInt(4, FirstDay * 86400);
        r.bindInt(5, a / 256);
        r.bindInt(6, 60);
        r.bindInt(7, 3600);
        r.bindInt(8, 9'000'000);
        r.bindInt(9, 525'600);
        r.bindInt(10, 0);
        r.bindInt(11, 0);
        r.bindInt(12, FirstDay * 86400);
        r.bindInt(13, (FirstDay + days) * 86400);
        session->add();
    }
    if (!session || !session->finish())
        return false;
    auto download = db.bulkInsert(QStringLiteral("download"),
                                  {QStringLiteral("session_id"), QStringLiteral("implant_id"),
                                   QStringLiteral("stream_bytes"), QStringLiteral("file_bytes"),
                                   QStringLiteral("sha256"), QStringLiteral("source"),
                                   QStringLiteral("path"), QStringLiteral("imported_utc"),
                                   QStringLiteral("records"), QStringLiteral("new_records")},
                                  {});
    for (int a = 1; download && a <= animals; ++a)
        for (int m = 1; m <= 12; ++m) {
            HerdStatement& r = download->row();
            r.bindInt(1, a);
            r.bindInt(2, a / 256);
            r.bindInt(3, m * 750'000);
            r.bindInt(4, m * 750'000 + 81);
            r.bindText(5, QStringLiteral("%1-%2").arg(a).arg(m));
            r.bindText(6, QStringLiteral("base"));
            r.bindText(7, QStringLiteral("x.bin"));
            r.bindInt(8, (FirstDay + 31 * m) * 86400);
            r.bindInt(9, 0);
            r.bindInt(10, 0);
            download->add();
        }
    if (!download || !download->finish())
        return false;
    const QStringList dayColumns{QStringLiteral("day"),
                                 QStringLiteral("deployment_id"),
                                 QStringLiteral("records"),
                                 QStringLiteral("body_count"),
                                 QStringLiteral("body_min"),
                                 QStringLiteral("body_max"),
                                 QStringLiteral("body_sum"),
                                 QStringLiteral("activity_sum"),
                                 QStringLiteral("reading_hours"),
                                 QStringLiteral("record_hours"),
                                 QStringLiteral("fever_episodes"),
                                 QStringLiteral("first_utc"),
                                 QStringLiteral("last_utc"),
                                 QStringLiteral("last_body_utc"),
                                 QStringLiteral("last_body_raw")};
    auto day = db.bulkInsert(QStringLiteral("day_summary"), dayColumns, {});
    for (std::int64_t d = FirstDay; day && d < FirstDay + days; ++d)
        for (int a = 1; a <= animals; ++a) {
            HerdStatement& r = day->row();
            const std::int64_t values[] = {d,
                                           a,
                                           1440,
                                           1400,
                                           9700,
                                           10200,
                                           13'720'000,
                                           500'000,
                                           16'777'215,
                                           16'777'215,
                                           QRandomGenerator::global()->bounded(3),
                                           d * 86400,
                                           d * 86400 + 86340,
                                           d * 86400 + 86340,
                                           9900};
            for (int c = 0; c < 15; ++c)
                r.bindInt(c + 1, values[c]);
            day->add();
        }
    if (!day || !day->finish())
        return false;
    for (const QString& table : {QStringLiteral("animal"), QStringLiteral("deployment"),
                                 QStringLiteral("session"), QStringLiteral("download")})
        if (!db.continueIdsAfter(table))
            return false;
    return db.commit();
}

// What the herd window reads each time it shows `days` days: it opens the
// store, then HerdOverview::read (the animals for its table, the heat map's
// cells). Five times, the first also preparing the statements on a server;
// the median of the five and its parts, the figure against the aim.
inline bool timeHerdWindowRead(const QString& url, int days)
{
    struct Run {
        double open = 0;
        double animals = 0;
        double cells = 0;
        double overview = 0;
        double total = 0;
    };
    std::vector<Run> runs;
    std::size_t animalCount = 0;
    for (int i = 0; i < 5; ++i) {
        Run run;
        QElapsedTimer t;
        t.start();
        auto store = openStore(url);
        if (!store)
            return false;
        run.open = seconds(t);
        QElapsedTimer part;
        part.start();
        QString error;
        const HerdOverview overview =
            HerdOverview::read(*store, FirstDay, FirstDay + days - 1, &error);
        run.overview = seconds(part);
        run.total = seconds(t);
        if (!error.isEmpty()) {
            std::printf("the herd could not be read: %s\n", qPrintable(error));
            return false;
        }
        animalCount = overview.animals.size();
        // Its parts, on their own.
        part.restart();
        const auto animals = store->animals();
        run.animals = seconds(part);
        part.restart();
        const auto cells = store->dayHeat(FirstDay, FirstDay + days - 1);
        run.cells = seconds(part);
        runs.push_back(run);
    }
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.total < b.total; });
    const Run& median = runs[runs.size() / 2];
    std::printf("   the herd window's read (store opened, HerdOverview::read) of %zu animals x %d "
                "days: median %.3f s, best %.3f s of %zu (aim < 0.5 s)\n",
                animalCount, days, median.total, runs.front().total, runs.size());
    std::printf("     its parts in the median run: opening %.3f s, overview %.3f s; on their own "
                "animals %.3f s, heat map cells %.3f s\n",
                median.open, median.overview, median.animals, median.cells);
    return true;
}

} // namespace HerdBench
