#include "station/Station.h"

#include "base/BaseDownloadProcedure.h"
#include "base/BaseDownloadView.h"
#include "base/BaseReport.h"
#include "base/BaseReportReader.h"
#include "base/RepositoryFile.h"
#include "data/DataDocument.h"
#include "herd/HerdStore.h"
#include "link/CommandCode.h"
#include "link/DeviceLink.h"
#include "link/Exchange.h"
#include "link/Pump.h"
#include "link/UserPrompts.h"
#include "logger/DataFolders.h"
#include "station/StationLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>

namespace {

QString isoOf(std::int64_t utc)
{
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString(Qt::ISODate);
}

// The waits of the station's identify before an observation: those of the
// observation in the Read Data dialog.
constexpr IdentifyTiming ObservationTiming{10, 100};
constexpr std::uint32_t SwitchWaitMs = 100;
// Reports come about once a second and wait in the port's buffer meanwhile;
// a due logger heard is visited within a poll of its report.
constexpr std::uint32_t ReportPollMs = 20;
// How often what the store knows is read again when nothing else opens it.
constexpr std::int64_t KnownRefreshUs = 10LL * 60 * 1'000'000;
// How often the status file is written when nothing happens.
constexpr std::int64_t QuietStatusUs = 60LL * 1'000'000;

} // namespace

// Nobody sits at the station: every message goes to the log, every question
// is answered No.
class StationPrompts final : public UserPrompts {
public:
    explicit StationPrompts(StationLog& log) : m_log(log) {}
    void showMessage(const QString& text) override
    {
        // The same message again and again (a base station that stays away)
        // is said once until something else is said.
        if (text == m_last)
            return;
        m_last = text;
        m_log.warning(text.simplified());
    }
    YesNoAnswer askYesNo(const QString& question) override
    {
        m_log.warning(question.simplified() + QLatin1Char(' ') +
                      QCoreApplication::translate("Station", "(answered No)"));
        return YesNoAnswer::No;
    }
    SaveChangesAnswer askSaveChanges(const QString&) override { return SaveChangesAnswer::Discard; }
    void forget() { m_last.clear(); }

private:
    StationLog& m_log;
    QString m_last;
};

// The download's view: nobody looks, but the implant to reach, the moment
// the logger's status came (for the clock offset of the import) and notes
// are taken from it.
class Station::DownloadView final : public BaseDownloadView {
public:
    DownloadView(StationLog& log, Pump& pump) : m_log(log), m_pump(pump) {}
    int implant = 0;
    std::optional<std::int64_t> statusUtc;

    int takeImplantId() override { return implant; }
    void setOtherControlsEnabled(bool) override {}
    void setReadEnabled(bool) override {}
    void setReadCaption(const QString&) override {}
    void setAnimation(bool) override {}
    void setStatusText(const QString&) override {}
    void showNote(const QString& text) override
    {
        if (!text.isEmpty() && text != m_note)
            m_log.warning(text.simplified());
        m_note = text;
    }
    void setTimeTexts(const QString&, const QString&) override {}
    // Set once, right after the logger's status came and its file was
    // opened.
    void setProgressRange(std::uint32_t) override
    {
        statusUtc = m_pump.currentDateTime().toSecsSinceEpoch();
    }
    void setProgress(std::uint32_t) override {}
    void showTransfer(std::uint32_t, std::uint32_t, double) override {}

private:
    StationLog& m_log;
    Pump& m_pump;
    QString m_note;
};

Station::Station(StationEnvironment environment, StationConfig config, StationLog& log)
    : m_env(std::move(environment)), m_config(std::move(config)), m_log(log),
      m_prompts(std::make_unique<StationPrompts>(log)),
      m_exchange(std::make_unique<Exchange>(m_env.link, m_env.pump, *m_prompts)),
      m_view(std::make_unique<DownloadView>(log, m_env.pump))
{
    DeviceContext context{m_env.link, m_env.pump, *m_prompts, m_env.folders, [] { return true; }};
    BaseDownloadProcedure::Hooks hooks;
    m_procedure = std::make_unique<BaseDownloadProcedure>(context, *m_view, hooks);
    m_alertCommand =
        std::make_unique<AlertCommand>(m_config.onAlert, m_config.alertTimeoutSeconds, m_env.pump);
    m_statusPath = m_config.statusFile.isEmpty()
                       ? QDir(m_env.folders.root()).filePath(QStringLiteral("Station/status.json"))
                       : m_config.statusFile;
    m_status.port = m_config.port;
    // What the last run knew: the implants of the loggers, should the store
    // not be reachable now.
    QString ignored;
    if (const auto previous = StationStatus::read(m_statusPath, &ignored)) {
        m_status.loggers = previous->loggers;
        for (const auto& [id, logger] : previous->loggers) {
            Known& known = m_known[id];
            known.implantId = logger.implantId;
            known.animal = logger.animal;
            const QDateTime newest = QDateTime::fromString(logger.newestData, Qt::ISODate);
            if (newest.isValid())
                known.newestUtc = newest.toSecsSinceEpoch();
        }
    }
}

Station::~Station() = default;

QString Station::isoNow() const
{
    return isoOf(utcNow());
}

std::int64_t Station::utcNow() const
{
    return m_env.pump.currentDateTime().toSecsSinceEpoch();
}

void Station::stop()
{
    m_stopping = true;
    m_procedure->stop();
}

void Station::pause(std::int64_t ms)
{
    const std::int64_t endUs = m_env.pump.nowUs() + ms * 1000;
    while (!m_stopping && m_env.pump.nowUs() < endUs)
        m_env.pump.wait(static_cast<std::uint32_t>(
            std::min<std::int64_t>(1000, (endUs - m_env.pump.nowUs() + 999) / 1000)));
}

void Station::run()
{
    m_status.started = isoNow();
    m_status.state = QStringLiteral("running");
    m_log.info(QCoreApplication::translate(
                   "Station",
                   "Station started on %1 (observation %2 s, data older than %3 h, visits up to "
                   "%4 min).")
                   .arg(m_config.port)
                   .arg(m_config.observationSeconds)
                   .arg(m_config.dataAgeHours)
                   .arg(m_config.visitMinutes));
    // Whatever an earlier run downloaded but could not import (it was
    // killed, or the store was away) is imported first.
    const QString downloads = m_env.folders.folder(QString::fromLatin1(RepositoryFile::FolderName));
    if (!downloads.isEmpty()) {
        const QStringList files =
            QDir(downloads).entryList({QStringLiteral("Dld*.bin")}, QDir::Files, QDir::Name);
        for (const QString& name : files)
            m_pending.insert(QDir(downloads).filePath(name));
    }
    if (openStore()) {
        importPending();
        readKnown();
        closeStore();
    }
    writeStatus();
    while (!m_stopping) {
        if (!ensureBaseStation())
            continue;
        cycle();
        ++m_cycles;
        if (afterCycle)
            afterCycle();
    }
    windDown();
}

bool Station::ensureBaseStation()
{
    if (m_baseOk && m_env.link.isOpen())
        return true;
    if (!m_baseLossSaid) {
        m_baseLostUs = m_env.pump.nowUs();
    }
    m_baseOk = false;
    m_env.link.close();
    QString problem;
    if (!m_env.link.open(m_config.port)) {
        problem = QCoreApplication::translate("Station", "The port %1 cannot be opened.")
                      .arg(m_config.port);
    } else {
        const IdentifyResult result =
            m_exchange->identify(DeviceKind::BaseStation, BaseDownloadProcedure::Timing);
        if (result == IdentifyResult::Identified) {
            m_baseOk = true;
            m_status.baseStation = QStringLiteral("connected");
            if (m_baseLossSaid)
                m_log.info(QCoreApplication::translate(
                               "Station", "The base station on %1 answers again (after %2 s).")
                               .arg(m_config.port)
                               .arg((m_env.pump.nowUs() - m_baseLostUs) / 1'000'000));
            else
                m_log.info(QCoreApplication::translate("Station", "Base station found on %1.")
                               .arg(m_config.port));
            m_baseLossSaid = false;
            m_backoffMs = 1000;
            m_prompts->forget();
            return true;
        }
        problem = QCoreApplication::translate("Station", "The base station on %1 does not answer.")
                      .arg(m_config.port);
        m_env.link.close();
    }
    if (!m_baseLossSaid) {
        m_log.error(problem + QLatin1Char(' ') +
                    QCoreApplication::translate("Station", "Trying again, at most every %1 s.")
                        .arg(m_config.reopenMaxSeconds));
        m_baseLossSaid = true;
    }
    m_status.baseStation = problem;
    writeStatus();
    pause(m_backoffMs);
    m_backoffMs = std::min<std::int64_t>(
        m_backoffMs * 2, static_cast<std::int64_t>(m_config.reopenMaxSeconds) * 1000);
    return false;
}

std::optional<std::set<int>> Station::observe()
{
    if (m_exchange->identify(DeviceKind::BaseStation, ObservationTiming) !=
        IdentifyResult::Identified) {
        m_baseOk = false;
        return std::nullopt;
    }
    std::set<int> heard;
    m_exchange->request({CommandCode::VicinityObservation, CommandCode::On}, SwitchWaitMs, 2);
    BaseReportReader reader(m_env.link, m_env.pump, BaseReport::LoggerReportSize);
    const std::int64_t endUs =
        m_env.pump.nowUs() + static_cast<std::int64_t>(m_config.observationSeconds) * 1'000'000;
    while (!m_stopping && !m_exchange->linkLost() && m_env.pump.nowUs() < endUs) {
        m_env.pump.wait(ReportPollMs);
        // Every report that came meanwhile.
        for (int i = 0; i < 64; ++i) {
            const auto report = reader.poll();
            if (!report)
                break;
            heard.insert((*report)[1]);
            // Time spent listening while a logger with data to fetch is
            // near is time its cow may walk away in.
            if (due((*report)[1]))
                m_earlyEnd = true;
        }
        if (m_earlyEnd)
            break;
    }
    m_earlyEnd = false;
    // Off again, also when the station is stopping.
    m_exchange->request({CommandCode::VicinityObservation, CommandCode::Off}, SwitchWaitMs, 2);
    m_exchange->drainInput(10, 26);
    if (m_exchange->linkLost()) {
        m_baseOk = false;
        return std::nullopt;
    }
    return heard;
}

bool Station::openStore()
{
    QString error;
    m_store = m_env.openStore(!m_storeEverOpened, &error);
    if (!m_store) {
        storeProblem(error);
        return false;
    }
    m_storeEverOpened = true;
    if (m_storeDown)
        m_log.info(QCoreApplication::translate("Station", "The herd store %1 can be reached again.")
                       .arg(m_store->displayName()));
    m_storeDown = false;
    m_status.store = QStringLiteral("reachable");
    return true;
}

void Station::closeStore()
{
    m_store.reset();
}

void Station::storeProblem(const QString& problem)
{
    if (!m_storeDown)
        m_log.error(QCoreApplication::translate(
                        "Station",
                        "The herd store cannot be reached: %1 Downloads go on into the repository "
                        "files and are imported when it is back.")
                        .arg(problem.simplified()));
    m_storeDown = true;
    m_status.store = problem.simplified();
}

void Station::readKnown()
{
    // The latest deployment of each logger names its implant and animal;
    // the newest record of all its deployments is its newest data.
    std::map<int, std::int64_t> latestFrom;
    for (const AnimalRow& animal : m_store->animals()) {
        for (const DeploymentRow& deployment : animal.deployments) {
            Known& known = m_known[deployment.loggerId];
            const auto from = latestFrom.find(deployment.loggerId);
            if (from == latestFrom.end() || deployment.fromUtc >= from->second) {
                latestFrom[deployment.loggerId] = deployment.fromUtc;
                known.implantId = deployment.implantId;
                known.animal = animal.name;
            }
            if (deployment.lastUtc && (!known.newestUtc || *deployment.lastUtc > *known.newestUtc))
                known.newestUtc = deployment.lastUtc;
        }
    }
    for (const auto& [id, known] : m_known) {
        StationStatus::Logger& logger = m_status.loggers[id];
        logger.implantId = known.implantId;
        logger.animal = known.animal;
        logger.newestData = known.newestUtc ? isoOf(*known.newestUtc) : QString();
    }
}

bool Station::importDownload(const QString& path, const DataDocument* document,
                             const ImportOptions& options)
{
    if (!m_store) {
        m_pending.insert(path);
        return false;
    }
    const ImportResult result = document != nullptr
                                    ? m_store->importDocument(*document, path, options)
                                    : m_store->importFile(path, options);
    switch (result.outcome) {
    case ImportResult::Outcome::Imported:
    case ImportResult::Outcome::AlreadyStored:
        m_pending.erase(path);
        if (result.newRecords > 0)
            m_log.info(QCoreApplication::translate("Station", "Imported %1: %2 new records.")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(result.newRecords));
        for (const QString& animal : result.animalsCreated)
            m_log.info(QCoreApplication::translate("Station", "New animal in the herd store: %1.")
                           .arg(animal));
        raiseAlerts(result);
        return true;
    case ImportResult::Outcome::Refused:
        // The file disagrees with the store: importing it again would not
        // change that, and a person must look.
        m_pending.erase(path);
        m_log.error(QCoreApplication::translate("Station", "The herd store refused %1: %2")
                        .arg(QDir::toNativeSeparators(path), result.message.simplified()));
        return false;
    case ImportResult::Outcome::Failed:
        m_pending.insert(path);
        storeProblem(result.message);
        closeStore();
        return false;
    }
    return false;
}

void Station::importPending()
{
    const std::set<QString> pending = m_pending;
    for (const QString& path : pending) {
        if (!m_store || m_stopping)
            break;
        ImportOptions options;
        options.source = DownloadSource::BaseStation;
        importDownload(path, nullptr, options);
    }
}

void Station::raiseAlerts(const ImportResult& result)
{
    if (m_env.alerts == nullptr || result.outcome != ImportResult::Outcome::Imported ||
        result.newRecords == 0 || !m_store)
        return;
    for (const StationAlert& alert : m_env.alerts->newAlertsAfterImport(*m_store, result)) {
        m_log.warning(QCoreApplication::translate("Station", "Alert: %1 (%2): %3")
                          .arg(alert.animal, alert.kind, alert.text));
        if (!m_alertCommand->configured())
            continue;
        QString problem;
        if (!m_alertCommand->run(alert, &problem))
            m_log.error(
                QCoreApplication::translate("Station", "The alert command \"%1\" failed for %2: %3")
                    .arg(m_config.onAlert, alert.animal, problem));
    }
}

bool Station::roomOnDisk()
{
    const QString folder = m_env.folders.folder(QString::fromLatin1(RepositoryFile::FolderName));
    QString problem;
    if (folder.isEmpty()) {
        problem = QCoreApplication::translate("Station", "The folder %1 cannot be made.")
                      .arg(QDir::toNativeSeparators(
                          QDir(m_env.folders.root()).filePath(RepositoryFile::FolderName)));
    } else {
        QStorageInfo storage(folder);
        storage.refresh();
        const qint64 free = storage.bytesAvailable();
        if (free >= 0 && free < m_config.minFreeBytes)
            problem = QCoreApplication::translate(
                          "Station", "The disk of %1 is full (%2 KiB free, %3 KiB needed).")
                          .arg(QDir::toNativeSeparators(folder))
                          .arg(free / 1024)
                          .arg(m_config.minFreeBytes / 1024);
    }
    if (problem.isEmpty()) {
        if (m_diskFull)
            m_log.info(QCoreApplication::translate(
                "Station", "There is room on the disk again: downloads go on."));
        m_diskFull = false;
        m_status.disk = QStringLiteral("ok");
        return true;
    }
    if (!m_diskFull)
        m_log.error(
            problem + QLatin1Char(' ') +
            QCoreApplication::translate(
                "Station", "Downloads wait until there is room; the station goes on listening."));
    m_diskFull = true;
    m_status.disk = problem;
    return false;
}

void Station::sayUnknown(const std::set<int>& heard)
{
    const std::int64_t day = m_env.pump.currentDateTime().date().toJulianDay();
    m_status.unknownLoggers.clear();
    for (const int id : heard) {
        const auto known = m_known.find(id);
        if (known != m_known.end() && known->second.implantId >= 0)
            continue;
        m_status.unknownLoggers.push_back(id);
        const auto said = m_unknownSaidDay.find(id);
        if (said != m_unknownSaidDay.end() && said->second == day)
            continue;
        m_unknownSaidDay[id] = day;
        m_log.warning(QCoreApplication::translate(
                          "Station",
                          "Logger %1 is heard but the herd store does not know it: read it once "
                          "over the cable, or map it to an animal with \"harvane-cli herd deploy "
                          "ANIMAL --logger %1 --implant IMPLANT\".")
                          .arg(id));
    }
}

std::int64_t Station::newestOf(int loggerId) const
{
    const auto known = m_known.find(loggerId);
    if (known == m_known.end())
        return INT64_MIN;
    return known->second.newestUtc.value_or(INT64_MIN);
}

bool Station::due(int loggerId) const
{
    // Known to the store, and with no data newer than the set age (stored,
    // or fetched by a visit that got everything).
    const auto known = m_known.find(loggerId);
    if (known == m_known.end() || known->second.implantId < 0)
        return false;
    const std::int64_t now = utcNow();
    if (known->second.notBeforeUtc && now < *known->second.notBeforeUtc)
        return false;
    return newestOf(loggerId) <= now - static_cast<std::int64_t>(m_config.dataAgeHours * 3600.0);
}

void Station::cycle()
{
    const QString started = isoNow();
    const auto heard = observe();
    if (!heard || m_stopping)
        return;
    m_status.lastCycleStarted = started;
    m_status.lastCycleHeard.assign(heard->begin(), heard->end());
    for (const int id : *heard)
        m_status.loggers[id].lastHeard = isoNow();

    // The store is opened when there is something to do with it: a logger
    // to visit, files to import, or what it knows (deployments a person may
    // have changed, loggers heard that it did not know) to read again now
    // and then.
    const std::int64_t now = m_env.pump.nowUs();
    const bool dueHeard =
        std::any_of(heard->begin(), heard->end(), [this](int id) { return due(id); });
    const bool stale = !m_knownReadUs || now - *m_knownReadUs >= KnownRefreshUs;
    if ((dueHeard || stale || !m_pending.empty()) && openStore()) {
        importPending();
        if (m_store) {
            readKnown();
            m_knownReadUs = now;
        }
    }
    sayUnknown(*heard);

    // The loggers to visit, the oldest data first.
    std::vector<std::pair<std::int64_t, int>> visits;
    for (const int id : *heard) {
        if (due(id))
            visits.emplace_back(newestOf(id), id);
    }
    std::sort(visits.begin(), visits.end());
    for (const auto& [newest, id] : visits) {
        if (m_stopping || !m_baseOk)
            break;
        if (!roomOnDisk())
            break;
        visit(id);
    }
    closeStore();
    m_status.lastCycleEnded = isoNow();
    // A quiet cycle updates the file now and then; anything else at once.
    if (!visits.empty() || !m_lastStatusUs || m_env.pump.nowUs() - *m_lastStatusUs >= QuietStatusUs)
        writeStatus();
}

void Station::visit(int loggerId)
{
    Known& known = m_known[loggerId];
    Visit visit;
    visit.loggerId = loggerId;
    visit.implantId = known.implantId;
    visit.animal = known.animal;
    visit.startUs = m_env.pump.nowUs();
    const QString startedIso = isoNow();
    m_view->implant = known.implantId;
    m_view->statusUtc.reset();
    const std::optional<std::int64_t> newestBefore = known.newestUtc;

    // The visit's limits: the logger must answer within connect_seconds (a
    // status frame on its way is let in), and the whole visit ends after
    // visit_minutes, the current chunk finished or abandoned.
    bool timeUp = false;
    bool notReached = false;
    const std::int64_t visitEndUs =
        visit.startUs + static_cast<std::int64_t>(m_config.visitMinutes) * 60'000'000;
    const std::int64_t connectEndUs =
        visit.startUs + static_cast<std::int64_t>(m_config.connectSeconds) * 1'000'000;
    const auto timer = m_env.pump.createTimer([&] {
        using State = LoggerConnection::State;
        const std::int64_t now = m_env.pump.nowUs();
        const State state = m_procedure->state();
        const bool connecting =
            state == State::Start || state == State::WaitLogger || state == State::RequestStatus;
        if (m_procedure->running() && connecting && now >= connectEndUs) {
            notReached = true;
            m_procedure->stop();
        } else if (m_procedure->running() && now >= visitEndUs) {
            timeUp = true;
            m_procedure->stop();
        }
    });
    timer->start(200);
    const int runsBefore = m_procedure->runCount();
    m_procedure->press();
    timer->stop();
    visit.endUs = m_env.pump.nowUs();

    using Outcome = BaseDownloadProcedure::Outcome;
    const Outcome outcome =
        m_procedure->runCount() == runsBefore ? Outcome::None : m_procedure->lastOutcome();
    const bool fileTouched = m_view->statusUtc.has_value();
    visit.connected = fileTouched;
    if (fileTouched) {
        visit.storedCount = m_procedure->storedCount();
        if (m_procedure->storedCount() > m_procedure->startPosition())
            visit.bytes = m_procedure->storedCount() - m_procedure->startPosition();
    }
    switch (outcome) {
    case Outcome::Completed:
        visit.outcome = QCoreApplication::translate("Station", "completed");
        break;
    case Outcome::Aborted:
        visit.outcome =
            m_stopping ? QCoreApplication::translate("Station", "cut off: the station stops")
            : timeUp   ? QCoreApplication::translate("Station", "cut off: the visit's time was up")
                       : QCoreApplication::translate("Station", "cut off");
        break;
    case Outcome::Stopped:
        visit.outcome =
            m_stopping   ? QCoreApplication::translate("Station", "stopped: the station stops")
            : notReached ? QCoreApplication::translate("Station", "logger not reached within %1 s")
                               .arg(m_config.connectSeconds)
                         : QCoreApplication::translate("Station", "stopped");
        break;
    case Outcome::Failed:
        visit.outcome = QCoreApplication::translate("Station", "failed: %1")
                            .arg(m_procedure->lastError().simplified());
        break;
    case Outcome::None:
        visit.outcome = QCoreApplication::translate("Station", "the base station did not answer");
        break;
    }
    if (m_exchange->linkLost() || outcome == Outcome::None)
        m_baseOk = false;

    // What came is imported, also when the cow walked away or the link went.
    if (fileTouched && QFileInfo::exists(m_procedure->lastFilePath())) {
        ImportOptions options;
        options.source = DownloadSource::BaseStation;
        options.statusPcUtc = m_view->statusUtc;
        const QString kept = m_procedure->lastKeptPath();
        if (!kept.isEmpty()) {
            // The logger began a new session: the earlier one's file first.
            ImportOptions keptOptions;
            keptOptions.source = DownloadSource::BaseStation;
            importDownload(kept, nullptr, keptOptions);
        }
        importDownload(m_procedure->lastFilePath(), nullptr, options);
        if (m_store)
            readKnown();
    }
    if (fileTouched)
        noteUsedMemory(known);
    if (outcome == Outcome::Completed) {
        const std::optional<std::int64_t> newestAfter = known.newestUtc;
        holdBackAfterCompleted(known,
                               newestAfter && (!newestBefore || *newestAfter > *newestBefore));
    }

    const double seconds = static_cast<double>(visit.endUs - visit.startUs) / 1e6;
    m_log.info(QCoreApplication::translate(
                   "Station", "Visit: logger %1, implant %2, animal %3, %4 bytes, %5 s, %6")
                   .arg(loggerId)
                   .arg(visit.implantId)
                   .arg(visit.animal.isEmpty() ? QCoreApplication::translate("Station", "(none)")
                                               : visit.animal)
                   .arg(visit.bytes)
                   .arg(seconds, 0, 'f', 1)
                   .arg(visit.outcome));
    StationStatus::Logger& logger = m_status.loggers[loggerId];
    logger.lastVisit = startedIso;
    logger.lastOutcome = visit.outcome;
    logger.lastBytes = visit.bytes;
    writeStatus();
    if (afterVisit)
        afterVisit(visit);
}

void Station::noteUsedMemory(Known& known)
{
    const std::int64_t now = utcNow();
    const std::uint32_t used = m_procedure->total();
    // Less than the last time: a new logging session.
    if (!known.firstUsed || !known.lastUsed || used < known.lastUsed->second)
        known.firstUsed = {now, used};
    if (!known.lastUsed || used != known.lastUsed->second)
        known.grewUtc = now;
    known.lastUsed = {now, used};
    if (const auto& status = m_procedure->loggerStatus())
        known.intervalSeconds = status->intervalSeconds();
    const std::int64_t seconds = now - known.firstUsed->first;
    known.bytesPerSecond = seconds >= 60 ? static_cast<double>(used - known.firstUsed->second) /
                                               static_cast<double>(seconds)
                                         : 0.0;
}

void Station::holdBackAfterCompleted(Known& known, bool storedNewer)
{
    // The age rule goes by the newest record stored. But a visit that got
    // everything leaves the chunk the logger still writes into (the download
    // stores all but the last chunk it read and asks for that one again next
    // time), and a call before the logger has gone past that chunk brings
    // nothing: the logger waits until then, as far as its pace so far tells,
    // and after a call that brought nothing at least until its next record.
    // One whose memory has not grown for two chunks' time at its pace (or
    // whose pace is not known) and that brought nothing is held back for the
    // age: it has stopped recording, or the store is away.
    const std::int64_t now = utcNow();
    const auto ageSeconds = static_cast<std::int64_t>(m_config.dataAgeHours * 3600.0);
    const double chunk = BaseDownloadProcedure::ChunkSize;
    const bool recording = known.bytesPerSecond > 0.0 &&
                           static_cast<double>(now - known.grewUtc) <
                               2.0 * chunk / known.bytesPerSecond + known.intervalSeconds;
    std::int64_t wait = storedNewer ? 0 : ageSeconds;
    if (recording) {
        const std::uint32_t used = m_procedure->total();
        const std::uint32_t pending = used - std::min(m_procedure->storedCount(), used);
        const double missing =
            pending >= BaseDownloadProcedure::ChunkSize ? 1.0 : chunk - pending + 1.0;
        wait = static_cast<std::int64_t>(std::ceil(missing / known.bytesPerSecond));
        if (!storedNewer)
            wait = std::max<std::int64_t>(wait, known.intervalSeconds);
        wait = std::min(wait, ageSeconds);
    }
    if (wait > 0)
        known.notBeforeUtc = now + wait;
    else
        known.notBeforeUtc.reset();
}

void Station::writeStatus()
{
    m_lastStatusUs = m_env.pump.nowUs();
    m_status.updated = isoNow();
    m_status.pendingImports = static_cast<int>(m_pending.size());
    if (m_env.alerts != nullptr && m_store)
        m_status.openAlerts = m_env.alerts->openAlerts(*m_store);
    QString problem;
    if (!m_status.write(m_statusPath, &problem)) {
        if (problem != m_statusProblem)
            m_log.error(problem);
        m_statusProblem = problem;
    } else {
        m_statusProblem.clear();
    }
}

void Station::windDown()
{
    if (m_env.link.isOpen()) {
        // Whatever the station was doing: no logger connected, no reports.
        m_exchange->write({CommandCode::LoggerConnection, CommandCode::Off});
        m_exchange->pumpWait(10);
        m_exchange->request({CommandCode::VicinityObservation, CommandCode::Off}, SwitchWaitMs, 2);
        m_exchange->drainInput(10, 26);
    }
    if (!m_pending.empty() && openStore()) {
        importPending();
        closeStore();
    }
    m_status.state = QStringLiteral("stopped");
    writeStatus();
    m_log.info(QCoreApplication::translate("Station", "Station stopped."));
}
