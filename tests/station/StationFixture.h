#pragma once

#include "data/DataDocument.h"
#include "data/DataStreamDecoder.h"
#include "herd/HerdStore.h"
#include "logger/DataFolders.h"
#include "sim/SimulatedBaseStation.h"
#include "sim/SimulatedDeviceLink.h"
#include "sim/SimulatedHerd.h"
#include "sim/SimulatedPump.h"
#include "station/Station.h"
#include "station/StationLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// A station over a simulated herd in simulated time, with a store in which
// every logger but the last is deployed on an animal ("Cow 1", ...): the
// last is heard but unknown.
struct StationFixture {
    QTemporaryDir dir;
    SimulatedHerd::Settings herdSettings;
    std::unique_ptr<SimulatedPump> pump;
    std::unique_ptr<SimulatedBaseStation> base;
    std::unique_ptr<SimulatedHerd> herd;
    std::unique_ptr<SimulatedDeviceLink> link;
    std::unique_ptr<DataFolders> folders;
    std::unique_ptr<StationLog> log;
    std::unique_ptr<Station> station;
    StationConfig config;
    QString storeUrl;
    QString storeFolder;
    StationAlertSource* alerts = nullptr;
    std::vector<Station::Visit> visits;

    explicit StationFixture(SimulatedHerd::Settings settings) : herdSettings(std::move(settings))
    {
        storeFolder = dir.filePath(QStringLiteral("store"));
        storeUrl = QStringLiteral("sqlite:") + storeFolder + QStringLiteral("/herd.sqlite");
        pump = std::make_unique<SimulatedPump>(herdSettings.start);
        base = std::make_unique<SimulatedBaseStation>();
        herd = std::make_unique<SimulatedHerd>(*base, herdSettings);
        link = std::make_unique<SimulatedDeviceLink>(*base, *pump);
        folders = std::make_unique<DataFolders>(dir.filePath(QStringLiteral("data")));
        config.port = QStringLiteral("sim:base");
        config.minFreeBytes = 0;
        // The herd: every logger but the last deployed a month before.
        auto store = openStore(true);
        const std::int64_t from = herdSettings.start.toSecsSinceEpoch() - 30 * 86400;
        for (std::size_t i = 0; i + 1 < herd->loggers().size(); ++i) {
            const auto& logger = herd->loggers()[i];
            const QString name = QStringLiteral("Cow %1").arg(i + 1);
            QString error;
            EXPECT_TRUE(store->addAnimal(name, &error)) << error.toStdString();
            EXPECT_TRUE(store->startDeployment(name, logger.loggerId, logger.implantId, from,
                                               std::nullopt, &error))
                << error.toStdString();
        }
    }

    std::unique_ptr<HerdStore> openStore(bool create, QString* error = nullptr)
    {
        QString problem;
        const auto location = StoreLocation::parse(storeUrl, &problem);
        HerdStore::OpenOptions options;
        options.create = create;
        HerdStore::Opened opened = HerdStore::open(*location, options);
        if (error != nullptr)
            *error = opened.error;
        return std::move(opened.store);
    }

    QString logPath() const { return dir.filePath(QStringLiteral("data/Station/station.log")); }

    void makeStation()
    {
        log = std::make_unique<StationLog>(logPath(), 64 * 1024 * 1024, 3,
                                           [this] { return pump->currentDateTime(); });
        StationEnvironment environment{
            *link, *pump, *folders,
            [this](bool create, QString* error) { return openStore(create, error); }, alerts};
        station = std::make_unique<Station>(std::move(environment), config, *log);
        station->afterVisit = [this](const Station::Visit& visit) { visits.push_back(visit); };
    }

    // Runs the station until device time `untilUs`, then stops it.
    void runUntil(std::int64_t untilUs)
    {
        if (!station)
            makeStation();
        pump->at(untilUs / 1000, [this] { station->stop(); });
        station->run();
    }

    QString logText() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// The records of a stream, as the store keeps them.
struct RecordList {
    std::vector<std::int16_t> collar;
    std::vector<std::uint16_t> activity;
    void recordBegins(int, const CivilTime&) {}
    void recordEnds(const RecordValues& values)
    {
        collar.push_back(values.collarRaw);
        activity.push_back(values.activity);
    }
    void groupBegins(int, const CivilTime&) {}
    void groupValue(int) {}
    void groupEnds() {}
    void endOfStream() {}
};

// What the store holds of each logging session: its bytes and its records'
// collar temperatures and activities in stream order.
struct StoredSession {
    std::int64_t bytes = 0;
    RecordList records;
};

inline std::map<std::pair<int, QString>, StoredSession> storedSessions(HerdStore& store)
{
    std::map<std::pair<int, QString>, StoredSession> sessions;
    std::map<std::int64_t, std::pair<int, QString>> keyOf;
    for (const DownloadRow& download : store.downloads()) {
        const std::pair<int, QString> key{download.loggerId, download.loggingStart};
        keyOf[download.sessionId] = key;
        sessions[key].bytes = std::max(sessions[key].bytes, download.streamBytes);
    }
    for (const AnimalRow& animal : store.animals()) {
        const auto timeline = store.timeline(animal.id);
        if (!timeline)
            continue;
        for (const auto& segment : timeline->segments) {
            RecordList& list = sessions[keyOf[segment.sessionId]].records;
            for (std::size_t r = segment.firstRecord; r < segment.endRecord; ++r) {
                list.collar.push_back(timeline->collar[r]);
                list.activity.push_back(timeline->activity[r]);
            }
        }
    }
    return sessions;
}
