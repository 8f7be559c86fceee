#pragma once

#include "herd/HerdAlertTypes.h"
#include "herd/HerdClock.h"
#include "herd/HerdConnection.h"
#include "herd/HerdTypes.h"
#include "herd/StoreLocation.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DataDocument;
struct BlockContent;
struct StreamBlocks;

// The herd: every download gathered per animal. Sessions (one logging run
// of one logger), the downloads of each, the records and heart-rate groups
// stored once per session and stream position however often the session
// was downloaded, animals and the deployments that say which animal wore
// which logger and implant when, and per-animal daily summaries kept up to
// date so that herd views never read all records.
//
// Each call that writes is one transaction: a refused or malformed file, a
// full disk or a killed process leave the store as it was before the call.
// One HerdStore per thread; several programs may use one store at once.
class HerdStore {
public:
    struct Opened {
        std::unique_ptr<HerdStore> store;
        QString error; // the message for the user when there is no store
    };
    struct OpenOptions {
        // The time zone a new store gets (an IANA name); the PC's when empty.
        QByteArray timeZoneForNewStore;
        // A new store may be made (its folder too).
        bool create = true;
    };

    static Opened open(const StoreLocation& location, const OpenOptions& options);
    static Opened open(const StoreLocation& location) { return open(location, OpenOptions{}); }
    // Over a connection made elsewhere (another backend, tests).
    static Opened open(std::unique_ptr<HerdConnection> connection, const OpenOptions& options);

    ~HerdStore();
    HerdStore(const HerdStore&) = delete;
    HerdStore& operator=(const HerdStore&) = delete;

    [[nodiscard]] QString displayName() const { return m_connection->displayName(); }
    [[nodiscard]] const HerdZone& zone() const { return m_zone; }
    // Changes the store's time zone; every session's clock and every daily
    // summary is worked out again.
    bool setTimeZone(const QByteArray& ianaId, QString* error);

    // --- Import.
    // Reads a data file and stores what is new in it.
    ImportResult importFile(const QString& path, const ImportOptions& options = {});
    // A download already in memory (the download code calls this after
    // writing its file): `fileSha256` (hex) and `fileBytes` describe the
    // file written; empty to take them from the document's bytes.
    ImportResult importDocument(const DataDocument& document, const QString& path,
                                const ImportOptions& options, const QString& fileSha256 = {},
                                std::int64_t fileBytes = -1);

    // --- Animals and deployments.
    std::vector<AnimalRow> animals();
    std::optional<AnimalRow> animal(const QString& name);
    bool renameAnimal(const QString& name, const QString& newName, QString* error);
    bool setEarTag(const QString& name, const QString& earTag, QString* error);
    bool setNotes(const QString& name, const QString& notes, QString* error);
    // Moves `from`'s deployments to `into` and removes `from`.
    bool mergeAnimals(const QString& from, const QString& into, QString* error);
    // Makes an animal without deployments.
    bool addAnimal(const QString& name, QString* error);
    // `animal` wears `loggerId` and carries `implantId` from `fromUtc` (to
    // `toUtc`, or open). A deployment of the same logger and implant that
    // is still running then ends at `fromUtc`; one an import made that lies
    // later gives way. What changed is added to `changes`.
    bool startDeployment(const QString& animal, int loggerId, int implantId, std::int64_t fromUtc,
                         std::optional<std::int64_t> toUtc, QString* error,
                         QStringList* changes = nullptr);
    // Ends the animal's running deployment (of `loggerId` when given) at `atUtc`.
    bool endDeployment(const QString& animal, std::int64_t atUtc, std::optional<int> loggerId,
                       QString* error, QStringList* changes = nullptr);

    // --- Views.
    std::vector<DownloadRow> downloads();
    // Per animal and day, for days [fromDay, toDay] (local days).
    std::vector<DaySummary> daySummaries(std::int64_t fromDay, std::int64_t toDay);
    // Only what a heat map shows of the same days, per deployment and day
    // (in no particular order): a fraction of the summaries' columns, so
    // that a herd's year arrives quickly from a server.
    std::vector<DayHeat> dayHeat(std::int64_t fromDay, std::int64_t toDay);
    // An animal's records over [fromUtc, toUtc] across all its deployments.
    std::optional<HerdTimeline> timeline(std::int64_t animalId, std::int64_t fromUtc = INT64_MIN,
                                         std::int64_t toUtc = INT64_MAX);
    // How much of a logger's session (logger ID and logging start bytes of
    // its status block) the store holds.
    SessionCoverage sessionCoverage(int loggerId, const QByteArray& statusBlock);
    // Loggers the store knows, with the implant of their newest session.
    std::vector<KnownLogger> knownLoggers();

    // --- Health alerts: worked out by every import for what it brought (with
    // the history each rule needs) and stored. Screening aids, not diagnoses.
    // The detectors' parameters of this herd (the published defaults where
    // none was set).
    AlertSettings alertSettings();
    // Sets one parameter (AlertParameters names it); every alert of the
    // herd is worked out again, marks kept.
    bool setAlertParameter(const QString& name, double value, QString* error);
    // Back to the defaults, and every alert worked out again.
    bool resetAlertSettings(QString* error);
    // Marks an animal pregnant with an expected calving day (a local day),
    // or not; its alerts are worked out again.
    bool setPregnancy(const QString& animal, bool pregnant,
                      std::optional<std::int64_t> expectedCalvingDay, QString* error);
    // Alerts, most urgent first (the worklist: AlertQuery{.unmarkedOnly = true}).
    std::vector<AlertRow> alerts(const AlertQuery& query = {});
    // The alerts of these IDs (those ImportResult::alertsRaised names), most
    // urgent first.
    std::vector<AlertRow> alertsByIds(const std::vector<std::int64_t>& ids);
    std::optional<AlertRow> alert(std::int64_t id);
    // "checked", "treated" or "no issue" (or open again), with a note, by
    // whom and when (now).
    bool markAlert(std::int64_t id, AlertState state, const QString& note, const QString& by,
                   QString* error);
    // What to draw for one alert on the animal's timeline.
    std::optional<AlertExplanation> explainAlert(std::int64_t id);
    // Drinking bouts per day of an animal over [fromDay, toDay] (local days).
    std::vector<DrinkingDay> drinkingDays(std::int64_t animalId, std::int64_t fromDay,
                                          std::int64_t toDay);
    // Works out the alerts of one animal (or all) from all their data again,
    // keeping each alert's identity and mark.
    bool reevaluateAlerts(std::optional<std::int64_t> animalId, QString* error);

    // The message of the last call that failed.
    [[nodiscard]] QString lastError() const { return m_lastError; }

    // The session key of a status block's logging start: the date and time
    // as the logger gave it, or its raw bytes when they name no date.
    static QString loggingStartKey(const QByteArray& statusBlock);
    static QString sourceName(DownloadSource source);
    static std::optional<DownloadSource> sourceFromName(const QString& name);

private:
    struct Session;
    struct StoredBlock;
    using BlockCache = std::map<std::pair<std::int64_t, std::int64_t>, const BlockContent*>;

    HerdStore(std::unique_ptr<HerdConnection> connection, HerdZone zone);

    HerdStatement* statement(const QString& sql);
    std::optional<Session> findSession(int loggerId, const QString& key);
    std::optional<Session> sessionById(std::int64_t id);
    SessionClock clockOf(const Session& session);
    std::vector<Session> sessionsOfPair(int loggerId, int implantId);
    std::vector<DeploymentRow> deploymentsWhere(const QString& condition, std::int64_t value,
                                                std::optional<std::int64_t> second = std::nullopt);
    std::optional<std::int64_t> animalId(const QString& name);
    // The animal's ID, or nothing with the message in `problem`.
    std::optional<std::int64_t> requireAnimal(const QString& name, QString& problem);
    bool updateAnimal(const QString& name, const QString& sql, const QString& value,
                      QString* error);
    QString uniqueAnimalName(const QString& wanted);
    // A new animal's ID; `automatic` when an import makes it.
    std::optional<std::int64_t> insertAnimal(const QString& name, bool automatic);

    ImportResult importDecoded(const DataDocument& document, const StreamBlocks& blocks,
                               const QString& path, const ImportOptions& options,
                               const QString& fileSha256, std::int64_t fileBytes);
    bool writeBlocks(const Session& session, const StreamBlocks& blocks,
                     const std::vector<std::size_t>& which);
    bool updateSessionTotals(std::int64_t sessionId, std::int64_t streamBytes);
    int offsetForStart(std::optional<std::int64_t> startTime,
                       std::optional<std::int64_t> loggerClock, std::optional<std::int64_t> pcUtc,
                       std::optional<std::int64_t> firstTime);
    // Gives every dated record of (logger, implant) at `times` (UTC,
    // ascending) a deployment, making animals where none covers them.
    bool coverRecords(int loggerId, int implantId, const std::vector<std::int64_t>& times,
                      QStringList* animalsCreated);

    // Records of (logger, implant) over [fromUtc, toUtc], appended to `timeline`.
    bool loadPair(HerdTimeline& timeline, int loggerId, int implantId, std::int64_t fromUtc,
                  std::int64_t toUtc, std::int64_t deploymentId, const BlockCache* cache);
    // Works out the deployment's summaries for the days [fromUtc, toUtc]
    // touch again, and its totals.
    bool refreshDeployment(std::int64_t deploymentId, std::int64_t fromUtc, std::int64_t toUtc,
                           const BlockCache* cache = nullptr);
    bool refreshDeploymentTotals(std::int64_t deploymentId);
    bool refreshPair(int loggerId, int implantId, std::int64_t fromUtc, std::int64_t toUtc,
                     const BlockCache* cache);
    bool deleteDeployment(std::int64_t deploymentId);

    // Alerts (in the current transaction). An animal's records from
    // `fromUtc` on are new or changed: its alerts from there on are worked
    // out again; those found for the first time are added to `raised`.
    bool loadAnimal(HerdTimeline& timeline, std::int64_t animalId, std::int64_t fromUtc,
                    std::int64_t toUtc, const BlockCache* cache);
    bool evaluateAnimalAlerts(std::int64_t animalId, std::int64_t fromUtc, const BlockCache* cache,
                              const AlertSettings& settings, std::vector<std::int64_t>* raised);
    // The not-heard rule over every animal that wears a logger.
    bool evaluateNotHeard(const AlertSettings& settings, std::vector<std::int64_t>* raised);
    bool insertAlert(std::int64_t animalId, const DetectedAlert& found,
                     std::vector<std::int64_t>* raised);
    bool storeAlerts(std::int64_t animalId, const std::vector<AlertKind>& kinds,
                     const std::vector<DetectedAlert>& found, std::int64_t fromUtc,
                     std::vector<std::int64_t>* raised);
    // The alerts of the animals of these deployments after a change of
    // deployments (all their data).
    bool reevaluateInTransaction(const std::vector<std::int64_t>& animalIds);
    bool forgetAnimalAlerts(std::int64_t animalId);
    std::vector<AlertRow> readAlerts(const QString& condition,
                                     const std::vector<std::int64_t>& values);

    // Runs `work` in a write transaction; false (with the message in
    // m_lastError and `error`) when it or the commit failed.
    template <typename Work> bool writeTransaction(QString* error, Work&& work);
    QString storeFailure() const;
    void setError(QString* error, const QString& message);

    std::unique_ptr<HerdConnection> m_connection;
    HerdZone m_zone;
    std::map<QString, std::unique_ptr<HerdStatement>> m_statements;
    QString m_lastError;
};
