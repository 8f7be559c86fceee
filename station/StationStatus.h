#pragma once

#include "station/StationAlerts.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// What the station shows to whoever looks without touching the port: a JSON
// file written after every cycle and visit (replaced whole: a reader finds
// the old or the new one, never a mix), printed by `harvane-cli station
// --status`. Times are ISO 8601 UTC.
struct StationStatus {
    struct Logger {
        int implantId = -1;
        QString animal;
        QString lastVisit;   // when the last visit began
        QString lastOutcome; // how it ended
        std::int64_t lastBytes = 0;
        QString newestData; // the newest record the store holds of it
        QString lastHeard;
    };

    QString port;
    QString started;
    QString updated;
    QString state;       // "running", "stopped"
    QString baseStation; // "connected", or what is wrong
    QString store;       // "reachable", or what is wrong
    QString disk;        // "ok", or what is wrong
    int pendingImports = 0;
    QString lastCycleStarted;
    QString lastCycleEnded;
    std::vector<int> lastCycleHeard;
    std::vector<int> unknownLoggers;
    std::map<int, Logger> loggers;
    std::vector<StationAlert> openAlerts;

    [[nodiscard]] QJsonObject toJson() const;
    static StationStatus fromJson(const QJsonObject& object);

    // Replaces the file; false with the reason.
    bool write(const QString& path, QString* error) const;
    // Nothing, with the reason, when the file cannot be read or is no
    // status file.
    static std::optional<StationStatus> read(const QString& path, QString* error);
};
