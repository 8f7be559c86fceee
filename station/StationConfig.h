#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// How an unattended station runs: read from its configuration file
// ("key = value" lines, # starts a comment; /etc/harvane/station.conf for the
// service), with the command line's --port and --store over it.
struct StationConfig {
    QString port;
    QString store;   // a store URL; empty: HARVANE_STORE, else the data root's store
    QString dataDir; // the data root (Downloads, the log, the status); empty: the usual one

    // Logger reports on for this long each cycle; the IDs heard are visited.
    int observationSeconds = 60;
    // A logger is visited when the newest data the store holds of it is
    // older than this.
    double dataAgeHours = 6;
    // The longest a visit may last; then the next logger (the repository
    // file keeps what came).
    int visitMinutes = 10;
    // How long a visit waits for the logger to answer at all.
    int connectSeconds = 60;

    // A command run for each new alert, the alert as JSON on its standard
    // input; empty: none.
    QString onAlert;
    int alertTimeoutSeconds = 30;

    // The log: a file (rotated at logMaxBytes, logKeep old ones kept), or
    // "-" for the standard error stream (journald when run as a service).
    // Empty: Station/station.log under the data root.
    QString logFile;
    std::int64_t logMaxBytes = 1024 * 1024;
    int logKeep = 5;
    // The status file; empty: Station/status.json under the data root.
    QString statusFile;

    // Below this much free room for the repository files, downloads wait.
    std::int64_t minFreeBytes = 16 * 1024 * 1024;
    // The longest wait between two tries to reopen a lost base station.
    int reopenMaxSeconds = 60;

    // Reads a configuration file over these values; false with the reason
    // (the line and what is wrong with it) in `error`.
    bool read(const QString& path, QString* error);
    // Sets one key; false with the reason.
    bool set(const QString& key, const QString& value, QString* error);
};
