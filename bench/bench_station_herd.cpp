// The unattended station over a simulated herd, in simulated time: by
// default 40 loggers for a week (memories growing at their logging
// interval, a few visits a day of 2 to 20 minutes each, radio drop-outs,
// one logger erased and started again, the base station unplugged for half
// an hour). Prints the share of the recorded data stored by the end, the
// median delay from recording to store, and how much of the time a known
// logger with data to fetch was in reach the radio was busy with a visit.
// A logger is due when the newest record the store holds of it is older
// than the age (the station's rule); the store holds a record once its own
// bytes have come, the heart beats after it need not.
//
//   bench_station_herd [--loggers N] [--days N] [--age HOURS] [--observation S] [--seed N]

#include "herd/HerdStore.h"
#include "logger/DataFolders.h"
#include "sim/SimulatedBaseStation.h"
#include "sim/SimulatedDeviceLink.h"
#include "sim/SimulatedHerd.h"
#include "sim/SimulatedPump.h"
#include "station/Station.h"
#include "station/StationLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

double argument(const QStringList& args, const char* name, double fallback)
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toDouble() : fallback;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    SimulatedHerd::Settings settings;
    settings.loggers = static_cast<int>(argument(args, "--loggers", 40));
    settings.days = static_cast<int>(argument(args, "--days", 7));
    settings.seed = static_cast<std::uint32_t>(argument(args, "--seed", 1));
    settings.eraseAtDay = settings.days / 2.0;
    QTemporaryDir dir;
    SimulatedPump pump(settings.start);
    SimulatedBaseStation base;
    SimulatedHerd herd(base, settings);
    SimulatedDeviceLink link(base, pump);
    DataFolders folders(dir.filePath(QStringLiteral("data")));
    QString locationError;
    const auto location = StoreLocation::parse(
        QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("herd.sqlite")), &locationError);
    auto openStore = [&](bool create, QString* error) {
        HerdStore::OpenOptions options;
        options.create = create;
        auto opened = HerdStore::open(*location, options);
        if (!opened.store && error != nullptr)
            *error = opened.error;
        return std::move(opened.store);
    };
    {
        auto store = openStore(true, nullptr);
        for (std::size_t i = 0; i + 1 < herd.loggers().size(); ++i) {
            const QString name = QStringLiteral("Cow %1").arg(i + 1);
            QString error;
            store->addAnimal(name, &error);
            store->startDeployment(name, herd.loggers()[i].loggerId, herd.loggers()[i].implantId,
                                   settings.start.toSecsSinceEpoch() - 60 * 86400, std::nullopt,
                                   &error);
        }
    }
    StationConfig config;
    config.port = QStringLiteral("sim:base");
    config.dataAgeHours = argument(args, "--age", 6);
    config.observationSeconds = static_cast<int>(argument(args, "--observation", 60));
    config.minFreeBytes = 0;
    StationLog log(dir.filePath(QStringLiteral("station.log")), 256 * 1024 * 1024, 2,
                   [&pump] { return pump.currentDateTime(); });
    Station station(StationEnvironment{link, pump, folders, openStore, nullptr}, config, log);
    std::vector<Station::Visit> visits;
    station.afterVisit = [&](const Station::Visit& visit) { visits.push_back(visit); };
    const std::int64_t unplugMs = 30LL * 3600 * 1000;
    pump.at(unplugMs, [&] { base.unplug(); });
    pump.at(unplugMs + 1800 * 1000, [&] { base.plugIn(); });
    pump.at(herd.endUs() / 1000, [&] { station.stop(); });
    QElapsedTimer real;
    real.start();
    station.run();
    const double realSeconds = static_cast<double>(real.elapsed()) / 1000.0;

    // Per known logger: the stored count after each visit, in time order.
    std::map<int, std::vector<std::pair<std::int64_t, std::int64_t>>> storedAfter;
    for (const auto& v : visits)
        if (v.connected)
            storedAfter[v.loggerId].emplace_back(v.endUs, v.storedCount);
    auto storedAt = [&](int loggerId, std::int64_t us, const SimulatedHerd::Logger& logger) {
        std::int64_t count = 0;
        const auto& list = storedAfter[loggerId];
        const std::int64_t world = herd.worldAt(us);
        for (const auto& [end, stored] : list) {
            if (end > us)
                break;
            // A count of the other session does not count.
            if ((herd.worldAt(end) >= logger.eraseWorld) == (world >= logger.eraseWorld))
                count = stored;
        }
        return count;
    };

    const std::int64_t endWorld = herd.worldAt(herd.endUs());
    std::int64_t recorded = 0;
    std::int64_t stored = 0;
    std::vector<double> delays;
    for (std::size_t i = 0; i + 1 < herd.loggers().size(); ++i) {
        const auto& logger = herd.loggers()[i];
        for (std::size_t s = 0; s < logger.sessions.size(); ++s) {
            const auto& session = logger.sessions[s];
            const std::int64_t until =
                s + 1 < logger.sessions.size() ? logger.eraseWorld : endWorld;
            const std::size_t bytes = session.bytesAt(until);
            recorded += static_cast<std::int64_t>(bytes);
            std::int64_t best = 0;
            for (const auto& [end, count] : storedAfter[logger.loggerId]) {
                const std::int64_t world = herd.worldAt(end);
                if (world >= session.startWorld && world <= until + 3600)
                    best = std::max(best, count);
            }
            stored += std::min<std::int64_t>(best, static_cast<std::int64_t>(bytes));
            // The delay of each record: from its time to the end of the
            // visit that stored it.
            for (std::size_t r = 0; r < session.recordEnds.size(); ++r) {
                const std::int64_t recordedAt =
                    session.startWorld + static_cast<std::int64_t>(r + 1) * session.intervalSeconds;
                if (recordedAt < herd.worldAt(0) || recordedAt > until)
                    continue;
                for (const auto& [end, count] : storedAfter[logger.loggerId]) {
                    const std::int64_t world = herd.worldAt(end);
                    if (world >= recordedAt && world <= until + 3600 &&
                        count >= static_cast<std::int64_t>(session.recordEnds[r])) {
                        delays.push_back(static_cast<double>(world - recordedAt) / 3600.0);
                        break;
                    }
                }
            }
        }
    }
    std::sort(delays.begin(), delays.end());
    const double median = delays.empty() ? 0.0 : delays[delays.size() / 2];

    // Where each record's own bytes end, before the heart beats that may
    // follow it (all below 0xAA, the record's last byte): the store knows a
    // record's time once these have arrived.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> ownEnds;
    auto ownEndsOf = [&](std::size_t index, std::size_t s) -> const std::vector<std::size_t>& {
        auto& ends = ownEnds[{index, s}];
        if (ends.empty()) {
            const auto& session = herd.loggers()[index].sessions[s];
            std::size_t from = 0;
            for (const std::size_t end : session.recordEnds) {
                std::size_t own = end;
                while (own > from && session.memory[own - 1] != 0xAA)
                    --own;
                ends.push_back(own);
                from = end;
            }
        }
        return ends;
    };

    // Radio: every 200 ms (the herd's comings and goings fall on whole
    // seconds: samples on them would count each wait before a visit a
    // little too long), whether a known logger in reach had a chunk or
    // more to fetch (and whether it was due by the station's age rule: its
    // newest stored record older than the age), and whether a visit was on.
    // The half hour the base station is unplugged does not count: no radio
    // can be busy then.
    std::int64_t withData = 0, busyWithData = 0, due = 0, busyDue = 0, busyTotal = 0;
    std::int64_t dueUnplugged = 0;
    std::size_t visit = 0;
    constexpr std::int64_t StepUs = 200'000;
    for (std::int64_t us = StepUs / 2; us < herd.endUs(); us += StepUs) {
        const bool unplugged = us >= unplugMs * 1000 && us < (unplugMs + 1800 * 1000) * 1000;
        while (visit < visits.size() && visits[visit].endUs <= us)
            ++visit;
        const bool busy = visit < visits.size() && visits[visit].startUs <= us;
        busyTotal += busy ? 1 : 0;
        bool anyData = false;
        bool anyDue = false;
        const std::int64_t world = herd.worldAt(us);
        for (std::size_t i = 0; i + 1 < herd.loggers().size(); ++i) {
            if (!herd.inRange(i, us))
                continue;
            const auto& logger = herd.loggers()[i];
            const std::size_t sessionIndex =
                world >= logger.eraseWorld && logger.sessions.size() > 1 ? 1 : 0;
            const auto& session = logger.sessions[sessionIndex];
            const std::int64_t have = storedAt(logger.loggerId, us, logger);
            const std::int64_t missing = static_cast<std::int64_t>(session.bytesAt(world)) - have;
            if (missing < 100)
                continue;
            anyData = true;
            // The newest stored record's time, against the age.
            const auto& ends = ownEndsOf(i, sessionIndex);
            std::int64_t newest = session.startWorld;
            for (std::size_t r = 0; r < ends.size(); ++r) {
                if (static_cast<std::int64_t>(ends[r]) > have)
                    break;
                newest =
                    session.startWorld + static_cast<std::int64_t>(r + 1) * session.intervalSeconds;
            }
            if (newest <= world - static_cast<std::int64_t>(config.dataAgeHours * 3600))
                anyDue = true;
        }
        withData += anyData ? 1 : 0;
        busyWithData += anyData && busy ? 1 : 0;
        dueUnplugged += anyDue && unplugged ? 1 : 0;
        if (unplugged)
            continue;
        due += anyDue ? 1 : 0;
        busyDue += anyDue && busy ? 1 : 0;
    }
    std::int64_t downloaded = 0;
    double visitSeconds = 0;
    for (const auto& v : visits) {
        downloaded += v.bytes;
        visitSeconds += static_cast<double>(v.endUs - v.startUs) / 1e6;
    }

    std::printf("station over a simulated herd: %d loggers (1 unknown to the store), %d days, "
                "data age %.2f h, observation %d s\n",
                settings.loggers, settings.days, config.dataAgeHours, config.observationSeconds);
    std::printf("  recorded %lld bytes, stored %lld: %.1f %%\n", static_cast<long long>(recorded),
                static_cast<long long>(stored),
                100.0 * static_cast<double>(stored) / static_cast<double>(recorded));
    std::printf("  median delay from recording to store: %.2f h (%zu records stored)\n", median,
                delays.size());
    std::printf("  radio busy while a known logger with a chunk or more to fetch was in reach: "
                "%.1f %% of %lld s\n",
                withData ? 100.0 * static_cast<double>(busyWithData) / static_cast<double>(withData)
                         : 0.0,
                static_cast<long long>(withData * StepUs / 1'000'000));
    std::printf("  radio busy while a known logger due by the age rule was in reach: %.1f %% of "
                "%lld s (leaving out the %lld s of it while the base station was unplugged; "
                "with them %.1f %%)\n",
                due ? 100.0 * static_cast<double>(busyDue) / static_cast<double>(due) : 0.0,
                static_cast<long long>(due * StepUs / 1'000'000),
                static_cast<long long>(dueUnplugged * StepUs / 1'000'000),
                due + dueUnplugged
                    ? 100.0 * static_cast<double>(busyDue) / static_cast<double>(due + dueUnplugged)
                    : 0.0);
    std::printf("  %zu visits, %.0f s of visits (%.1f %% of the week), %lld bytes: %.1f ms per "
                "100 bytes of visit time (chunk floor 41 ms)\n",
                visits.size(), visitSeconds,
                100.0 * static_cast<double>(busyTotal * StepUs) / static_cast<double>(herd.endUs()),
                static_cast<long long>(downloaded),
                downloaded ? visitSeconds * 1000.0 / (static_cast<double>(downloaded) / 100.0)
                           : 0.0);
    std::printf("  real time %.1f s\n", realSeconds);
    return 0;
}
