#include "herd/HerdStorePrivate.h"

#include "herd/HerdSchema.h"
#include "herd/StoreConnection.h"
#include "logger/LoggerStatus.h"

#include <QDir>

using namespace HerdStoreDetail;

namespace {

// A file with the system's separators; a server's URL as it is.
QString shownName(const HerdConnection& connection)
{
    return connection.dialect() == HerdConnection::Dialect::Sqlite
               ? QDir::toNativeSeparators(connection.displayName())
               : connection.displayName();
}

} // namespace

// --- Opening ------------------------------------------------------------

HerdStore::HerdStore(std::unique_ptr<HerdConnection> connection, HerdZone zone)
    : m_connection(std::move(connection)), m_zone(std::move(zone))
{}

HerdStore::~HerdStore()
{
    // Statements go before their connection.
    m_statements.clear();
}

HerdStore::Opened HerdStore::open(const StoreLocation& location, const OpenOptions& options)
{
    QString error;
    auto connection = StoreConnection::open(location, options.create, &error);
    if (!connection)
        return {nullptr, error};
    return open(std::move(connection), options);
}

HerdStore::Opened HerdStore::open(std::unique_ptr<HerdConnection> connection,
                                  const OpenOptions& options)
{
    const QString shown = shownName(*connection);
    const HerdSchema::Result schema = HerdSchema::prepare(*connection);
    if (schema.outcome == HerdSchema::Outcome::Newer)
        return {nullptr, QCoreApplication::translate(
                             "HerdStore",
                             "The herd store %1 has schema version %2, newer than this Harvane "
                             "knows (%3): it was written by a newer Harvane, which is needed to "
                             "open it.")
                             .arg(shown)
                             .arg(schema.foundVersion)
                             .arg(HerdSchema::CurrentVersion)};
    if (schema.outcome != HerdSchema::Outcome::Ready)
        return {nullptr,
                QCoreApplication::translate("HerdStore", "The herd store %1 cannot be opened: %2")
                    .arg(shown, schema.error)};

    std::unique_ptr<HerdStore> store(new HerdStore(std::move(connection), HerdZone()));
    HerdConnection& db = *store->m_connection;
    // The time zone is the store's, set once when it is made.
    QByteArray zoneId = options.timeZoneForNewStore;
    if (zoneId.isEmpty())
        zoneId = QTimeZone::systemTimeZoneId();
    if (!QTimeZone(zoneId).isValid())
        zoneId = "UTC";
    // Only a new store is written to: opening never waits for another
    // program's import.
    HerdStatement* read = store->statement(
        QStringLiteral("SELECT value FROM store_setting WHERE name = 'time_zone'"));
    bool found = read != nullptr && read->next();
    if (!found && db.ok() && db.beginWrite()) {
        HerdStatement* insert = store->statement(
            QStringLiteral("INSERT INTO store_setting (name, value) VALUES ('time_zone', ?) "
                           "ON CONFLICT (name) DO NOTHING"));
        if (insert != nullptr) {
            insert->bindText(1, QString::fromLatin1(zoneId));
            insert->run();
        }
        read = db.commit() ? store->statement(QStringLiteral(
                                 "SELECT value FROM store_setting WHERE name = 'time_zone'"))
                           : nullptr;
        found = read != nullptr && read->next();
    }
    if (!found)
        return {nullptr,
                QCoreApplication::translate("HerdStore", "The herd store %1 cannot be opened: %2")
                    .arg(shown, db.errorText())};
    const QTimeZone zone(read->textValue(0).toLatin1());
    if (!zone.isValid())
        return {nullptr, QCoreApplication::translate(
                             "HerdStore",
                             "The herd store %1 names a time zone this computer does not know: %2")
                             .arg(shown, read->textValue(0))};
    read->reset();
    store->m_zone = HerdZone(zone);
    return {std::move(store), {}};
}

HerdStatement* HerdStore::statement(const QString& sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        auto prepared = m_connection->prepare(sql);
        if (!prepared)
            return nullptr;
        found = m_statements.emplace(sql, std::move(prepared)).first;
    }
    found->second->reset();
    return found->second.get();
}

QString HerdStore::storeFailure() const
{
    const QString shown = shownName(*m_connection);
    switch (m_connection->failure()) {
    case HerdConnection::Failure::Full:
        return QCoreApplication::translate(
                   "HerdStore",
                   "The disk of the herd store %1 is full: nothing of this was stored.")
            .arg(shown);
    case HerdConnection::Failure::Busy:
        return QCoreApplication::translate(
                   "HerdStore",
                   "The herd store %1 is busy: another program kept it locked too long. Nothing "
                   "of this was stored; try again.")
            .arg(shown);
    case HerdConnection::Failure::ReadOnly:
        return QCoreApplication::translate("HerdStore", "The herd store %1 cannot be written to.")
            .arg(shown);
    case HerdConnection::Failure::Lost:
        return QCoreApplication::translate(
                   "HerdStore",
                   "The connection to the herd store %1 failed: %2. Nothing of this was stored.")
            .arg(shown, m_connection->errorText());
    case HerdConnection::Failure::NotADatabase:
        return QCoreApplication::translate("HerdStore",
                                           "The herd store %1 is damaged or not a herd store.")
            .arg(shown);
    case HerdConnection::Failure::None:
    case HerdConnection::Failure::Other:
        break;
    }
    return QCoreApplication::translate("HerdStore", "The herd store %1 failed: %2")
        .arg(shown, m_connection->errorText());
}

void HerdStore::setError(QString* error, const QString& message)
{
    m_lastError = message;
    if (error != nullptr)
        *error = message;
}

// --- Names and keys -----------------------------------------------------

QString HerdStore::loggingStartKey(const QByteArray& statusBlock)
{
    if (statusBlock.size() < static_cast<qsizetype>(LoggerStatus::Size))
        return {};
    const LoggerStatus status(std::span(
        reinterpret_cast<const std::uint8_t*>(statusBlock.constData()), LoggerStatus::Size));
    if (const auto start = status.loggingStart())
        return start->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QString::fromLatin1("raw ") + QString::fromLatin1(statusBlock.mid(53, 6).toHex());
}

QString HerdStore::sourceName(DownloadSource source)
{
    switch (source) {
    case DownloadSource::Cable:
        return QStringLiteral("cable");
    case DownloadSource::BaseStation:
        return QStringLiteral("base");
    case DownloadSource::File:
        break;
    }
    return QStringLiteral("file");
}

std::optional<DownloadSource> HerdStore::sourceFromName(const QString& name)
{
    for (const DownloadSource s :
         {DownloadSource::Cable, DownloadSource::BaseStation, DownloadSource::File})
        if (sourceName(s) == name)
            return s;
    return std::nullopt;
}

// --- Sessions -----------------------------------------------------------

std::optional<HerdStore::Session> HerdStore::findSession(int loggerId, const QString& key)
{
    HerdStatement* s = statement(QStringLiteral("SELECT %1 FROM session WHERE logger_id = ? AND "
                                                "logging_start = ?")
                                     .arg(QLatin1String(SessionColumns)));
    if (s == nullptr)
        return std::nullopt;
    s->bindInt(1, loggerId);
    s->bindText(2, key);
    if (!s->next())
        return std::nullopt;
    Session session = readSession<Session>(*s);
    // Done with it: a statement left on a row would hold its snapshot.
    s->reset();
    return session;
}

std::optional<HerdStore::Session> HerdStore::sessionById(std::int64_t id)
{
    HerdStatement* s = statement(
        QStringLiteral("SELECT %1 FROM session WHERE id = ?").arg(QLatin1String(SessionColumns)));
    if (s == nullptr)
        return std::nullopt;
    s->bindInt(1, id);
    if (!s->next())
        return std::nullopt;
    Session session = readSession<Session>(*s);
    // Done with it: a statement left on a row would hold its snapshot.
    s->reset();
    return session;
}

std::vector<HerdStore::Session> HerdStore::sessionsOfPair(int loggerId, int implantId)
{
    std::vector<Session> sessions;
    HerdStatement* s = statement(QStringLiteral("SELECT %1 FROM session WHERE logger_id = ? AND "
                                                "implant_id = ? ORDER BY first_time, id")
                                     .arg(QLatin1String(SessionColumns)));
    if (s == nullptr)
        return sessions;
    s->bindInt(1, loggerId);
    s->bindInt(2, implantId);
    while (s->next())
        sessions.push_back(readSession<Session>(*s));
    return sessions;
}

SessionClock HerdStore::clockOf(const Session& session)
{
    SessionClock clock;
    clock.start = session.startTime.value_or(session.firstTime.value_or(0));
    clock.utcOffset = session.utcOffset;
    HerdStatement* s = statement(QStringLiteral(
        "SELECT status_logger_time, status_pc_utc FROM download WHERE session_id = ? AND "
        "status_pc_utc IS NOT NULL AND status_logger_time IS NOT NULL ORDER BY "
        "status_logger_time"));
    if (s == nullptr)
        return clock;
    s->bindInt(1, session.id);
    while (s->next()) {
        const std::int64_t loggerTime = s->intValue(0);
        if (loggerTime <= clock.start)
            continue;
        clock.drift.emplace_back(loggerTime, static_cast<double>(SessionClock::offsetAtRead(
                                                 loggerTime, session.utcOffset, s->intValue(1))));
    }
    return clock;
}

int HerdStore::offsetForStart(std::optional<std::int64_t> startTime,
                              std::optional<std::int64_t> loggerClock,
                              std::optional<std::int64_t> pcUtc,
                              std::optional<std::int64_t> firstTime)
{
    const std::optional<std::int64_t> start = startTime ? startTime : firstTime;
    if (!start)
        return m_zone.offsetAt(nowUtc());
    const std::vector<int> offsets = m_zone.offsetsFor(*start);
    if (offsets.empty())
        return m_zone.offsetBefore(*start);
    if (offsets.size() == 1 || !loggerClock || !pcUtc)
        return offsets.front();
    // Started in the hour that came twice: the offset with which the
    // logger's clock at the download agrees with the PC's.
    int best = offsets.front();
    for (const int o : offsets)
        if (std::llabs(SessionClock::offsetAtRead(*loggerClock, o, *pcUtc)) <
            std::llabs(SessionClock::offsetAtRead(*loggerClock, best, *pcUtc)))
            best = o;
    return best;
}

// --- Views ----------------------------------------------------------------

std::vector<DownloadRow> HerdStore::downloads()
{
    std::vector<DownloadRow> rows;
    m_connection->clearError();
    HerdStatement* s = statement(QStringLiteral(
        "SELECT d.id, d.session_id, s.logger_id, d.implant_id, s.logging_start, d.stream_bytes, "
        "d.file_bytes, d.sha256, d.source, d.path, d.imported_utc, d.clock_offset_s, d.records, "
        "d.new_records FROM download d JOIN session s ON s.id = d.session_id ORDER BY "
        "d.imported_utc, d.id"));
    if (s == nullptr) {
        m_lastError = storeFailure();
        return rows;
    }
    while (s->next()) {
        DownloadRow d;
        d.id = s->intValue(0);
        d.sessionId = s->intValue(1);
        d.loggerId = static_cast<int>(s->intValue(2));
        d.implantId = static_cast<int>(s->intValue(3));
        d.loggingStart = s->textValue(4);
        d.streamBytes = s->intValue(5);
        d.fileBytes = s->intValue(6);
        d.sha256 = s->textValue(7);
        d.source = sourceFromName(s->textValue(8)).value_or(DownloadSource::File);
        d.path = s->textValue(9);
        d.importedUtc = s->intValue(10);
        d.clockOffsetSeconds = s->optionalInt(11);
        d.records = s->intValue(12);
        d.newRecords = s->intValue(13);
        rows.push_back(std::move(d));
    }
    if (!m_connection->ok())
        m_lastError = storeFailure();
    return rows;
}

SessionCoverage HerdStore::sessionCoverage(int loggerId, const QByteArray& statusBlock)
{
    SessionCoverage coverage;
    m_connection->clearError();
    if (const auto session = findSession(loggerId, loggingStartKey(statusBlock))) {
        coverage.known = true;
        coverage.sessionId = session->id;
        coverage.storedBytes = session->streamBytes;
    }
    return coverage;
}

std::vector<KnownLogger> HerdStore::knownLoggers()
{
    std::vector<KnownLogger> rows;
    m_connection->clearError();
    HerdStatement* s = statement(QStringLiteral(
        "SELECT s.logger_id, s.implant_id, MAX(d.imported_utc) AS latest FROM session s JOIN "
        "download d ON d.session_id = s.id GROUP BY s.logger_id, s.implant_id ORDER BY "
        "s.logger_id, latest"));
    if (s == nullptr)
        return rows;
    while (s->next()) {
        const int logger = static_cast<int>(s->intValue(0));
        if (rows.empty() || rows.back().loggerId != logger)
            rows.push_back({});
        rows.back().loggerId = logger;
        rows.back().implantId = static_cast<int>(s->intValue(1));
        rows.back().lastDownloadUtc = s->intValue(2);
    }
    for (KnownLogger& k : rows) {
        HerdStatement* a = statement(QStringLiteral(
            "SELECT a.name FROM deployment d JOIN animal a ON a.id = d.animal_id WHERE "
            "d.logger_id = ? AND d.implant_id = ? ORDER BY CASE WHEN d.to_utc IS NULL THEN 1 ELSE "
            "0 END DESC, d.to_utc DESC"));
        if (a == nullptr)
            break;
        a->bindInt(1, k.loggerId);
        a->bindInt(2, k.implantId);
        if (a->next())
            k.animal = a->textValue(0);
        a->reset();
    }
    return rows;
}
