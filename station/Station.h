#pragma once

#include "station/StationAlerts.h"
#include "station/StationConfig.h"
#include "station/StationStatus.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class BaseDownloadProcedure;
class DataDocument;
class DataFolders;
class DeviceLink;
class Exchange;
class HerdStore;
class Pump;
class StationLog;
struct ImportOptions;
struct ImportResult;

// What a station runs on: the port, the clock, the data folders, the herd
// store (opened anew for each cycle, so that a store that went away and came
// back is found again) and, when there is one, the source of alerts.
struct StationEnvironment {
    DeviceLink& link;
    Pump& pump;
    const DataFolders& folders;
    // Opens the store; `create` only on the station's first try. Nothing,
    // with the message in `error`, when it cannot be reached.
    std::function<std::unique_ptr<HerdStore>(bool create, QString* error)> openStore;
    StationAlertSource* alerts = nullptr;
};

// The base station as an unattended station. One cycle: logger reports on
// for the observation window, the IDs heard collected, reports off; then
// each logger heard whose newest data in the store is older than the set
// age, the oldest first, is visited: the resumable download through the
// base station, the same procedure as the dialog's and `base-read-data`,
// within the visit's time limit, and what came (all of it, or what came
// before the cow walked away) is imported into the store. Then the next
// cycle, until stop().
//
// Whatever goes wrong, the station goes on without a person: a lost base
// station is opened again with a growing pause; a store that cannot be
// reached leaves the downloads in their repository files, imported once it
// is back (and at every start, so that a killed station loses nothing); a
// full disk pauses the downloads until there is room; an alert command that
// fails or hangs is reported and left behind.
class Station {
public:
    Station(StationEnvironment environment, StationConfig config, StationLog& log);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Runs until stop(), then winds down: the visit's current chunk finished
    // or abandoned, the connection ended (37, 0xEE), the reports off (36,
    // 0xEE), the status file saying "stopped".
    void run();
    // Asks the station to stop (a signal, a test); returns at once.
    void stop();
    [[nodiscard]] bool stopping() const { return m_stopping; }

    [[nodiscard]] const StationStatus& status() const { return m_status; }
    [[nodiscard]] QString statusPath() const { return m_statusPath; }
    // Cycles run so far.
    [[nodiscard]] int cycles() const { return m_cycles; }
    // Called after each cycle (tests, measurements).
    std::function<void()> afterCycle;

    // What one visit did, for the log and the measurements.
    struct Visit {
        int loggerId = 0;
        int implantId = 0;
        QString animal;
        std::int64_t startUs = 0;
        std::int64_t endUs = 0;
        std::int64_t bytes = 0;       // stored by this visit
        std::int64_t storedCount = 0; // the repository file's count after it
        bool connected = false;       // the logger's status came
        QString outcome;
    };
    std::function<void(const Visit&)> afterVisit;

private:
    struct Known {
        int implantId = -1;
        QString animal;
        std::optional<std::int64_t> newestUtc; // the newest record stored
        // No call before then: a visit got everything there was, and the
        // chunk the logger writes into is not complete before then.
        std::optional<std::int64_t> notBeforeUtc;
        // The logger's used memory (UTC, bytes) at the first visit of its
        // logging session and at the last, and how fast it grows between
        // them: over a long time, since it records in bursts.
        std::optional<std::pair<std::int64_t, std::uint32_t>> firstUsed;
        std::optional<std::pair<std::int64_t, std::uint32_t>> lastUsed;
        double bytesPerSecond = 0.0;
        std::int64_t grewUtc = 0; // when a visit last found its memory grown
        int intervalSeconds = 0;  // its logging interval
    };
    class DownloadView;

    bool ensureBaseStation();
    void pause(std::int64_t ms);
    // The IDs heard in the observation window, which ends early once a
    // logger due for a visit is heard (nothing when the base station went).
    std::optional<std::set<int>> observe();
    [[nodiscard]] bool due(int loggerId) const;
    [[nodiscard]] std::int64_t newestOf(int loggerId) const;
    void cycle();
    bool openStore();
    void closeStore();
    void readKnown();
    void importPending();
    bool importDownload(const QString& path, const DataDocument* document,
                        const ImportOptions& options);
    void raiseAlerts(const ImportResult& result);
    bool roomOnDisk();
    void visit(int loggerId);
    // After a visit whose logger's status came: its used memory and pace.
    void noteUsedMemory(Known& known);
    // After a visit that got everything: when the logger may be called next.
    void holdBackAfterCompleted(Known& known, bool storedNewer);
    void sayUnknown(const std::set<int>& heard);
    void storeProblem(const QString& problem);
    void writeStatus();
    void windDown();
    [[nodiscard]] QString isoNow() const;
    [[nodiscard]] std::int64_t utcNow() const;

    StationEnvironment m_env;
    StationConfig m_config;
    StationLog& m_log;
    std::unique_ptr<class StationPrompts> m_prompts;
    std::unique_ptr<Exchange> m_exchange;
    std::unique_ptr<DownloadView> m_view;
    std::unique_ptr<BaseDownloadProcedure> m_procedure;
    std::unique_ptr<AlertCommand> m_alertCommand;
    std::unique_ptr<HerdStore> m_store;

    bool m_stopping = false;
    bool m_earlyEnd = false;
    bool m_baseOk = false;
    bool m_baseLossSaid = false;
    std::int64_t m_baseLostUs = 0;
    std::int64_t m_backoffMs = 1000;
    bool m_storeEverOpened = false;
    bool m_storeDown = false;
    bool m_diskFull = false;
    int m_cycles = 0;
    std::map<int, Known> m_known;
    std::set<QString> m_pending; // repository files not yet imported
    std::map<int, std::int64_t> m_unknownSaidDay;
    std::optional<std::int64_t> m_knownReadUs;
    std::optional<std::int64_t> m_lastStatusUs;
    QString m_statusPath;
    QString m_statusProblem;
    StationStatus m_status;
};
