#include "herd/HerdSchema.h"

#include "herd/HerdConnection.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Version 1: sessions, downloads, the stored stream in blocks, animals,
// deployments and the daily summaries.
//
// Times: *_utc are seconds since 1970 UTC; *_time are the logger's own clock
// (its local time as read, counted in seconds as if it were UTC); day is a
// calendar day in the store's time zone, counted from 1970-01-01.
const char* const Version1 = R"SQL(
CREATE TABLE store_setting (
  name {text} PRIMARY KEY,
  value {text} NOT NULL
);
CREATE TABLE session (
  id {id},
  logger_id {int} NOT NULL,
  logging_start {text} NOT NULL,
  logging_start_time {int},
  implant_id {int} NOT NULL,
  interval_s {int} NOT NULL,
  utc_offset_s {int} NOT NULL,
  stream_bytes {int} NOT NULL,
  records {int} NOT NULL,
  undated_records {int} NOT NULL,
  hr_values {int} NOT NULL,
  first_time {int},
  last_time {int},
  UNIQUE (logger_id, logging_start)
);
CREATE INDEX session_pair ON session (logger_id, implant_id);
CREATE TABLE download (
  id {id},
  session_id {int} NOT NULL REFERENCES session (id),
  implant_id {int} NOT NULL,
  stream_bytes {int} NOT NULL,
  file_bytes {int} NOT NULL,
  sha256 {text} NOT NULL,
  source {text} NOT NULL,
  path {text} NOT NULL,
  imported_utc {int} NOT NULL,
  status_pc_utc {int},
  status_logger_time {int},
  clock_offset_s {int},
  records {int} NOT NULL,
  new_records {int} NOT NULL,
  UNIQUE (session_id, sha256)
);
CREATE TABLE block (
  session_id {int} NOT NULL REFERENCES session (id),
  block_no {int} NOT NULL,
  source_bytes {int} NOT NULL,
  complete {int} NOT NULL,
  records {int} NOT NULL,
  undated_records {int} NOT NULL,
  groups {int} NOT NULL,
  hr_values {int} NOT NULL,
  first_time {int},
  last_time {int},
  chunk_hashes {blob} NOT NULL,
  columns {blob} NOT NULL,
  PRIMARY KEY (session_id, block_no)
){clustered};
CREATE TABLE animal (
  id {id},
  name {text} NOT NULL UNIQUE,
  ear_tag {text} NOT NULL,
  notes {text} NOT NULL,
  created_utc {int} NOT NULL,
  automatic {int} NOT NULL
);
CREATE TABLE deployment (
  id {id},
  animal_id {int} NOT NULL REFERENCES animal (id),
  logger_id {int} NOT NULL,
  implant_id {int} NOT NULL,
  from_utc {int} NOT NULL,
  to_utc {int},
  from_automatic {int} NOT NULL,
  first_utc {int},
  last_utc {int},
  records {int} NOT NULL,
  days {int} NOT NULL,
  latest_body_utc {int},
  latest_body_raw {int}
);
CREATE INDEX deployment_pair ON deployment (logger_id, implant_id, from_utc);
CREATE INDEX deployment_animal ON deployment (animal_id);
CREATE TABLE day_summary (
  day {int} NOT NULL,
  deployment_id {int} NOT NULL REFERENCES deployment (id),
  records {int} NOT NULL,
  body_count {int} NOT NULL,
  body_min {int},
  body_max {int},
  body_sum {int} NOT NULL,
  activity_sum {int} NOT NULL,
  reading_hours {int} NOT NULL,
  record_hours {int} NOT NULL,
  fever_episodes {int} NOT NULL,
  first_utc {int} NOT NULL,
  last_utc {int} NOT NULL,
  last_body_utc {int},
  last_body_raw {int},
  PRIMARY KEY (day, deployment_id)
){clustered};
CREATE INDEX day_summary_deployment ON day_summary (deployment_id, day);
)SQL";

// Each entry brings a store from the version before it to its own.
const std::array<const char*, HerdSchema::CurrentVersion> Migrations{Version1};

bool createVersionTable(HerdConnection& connection)
{
    return connection.execute(HerdSchema::dialectSql(
        connection, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version ("
                                   "version {int} NOT NULL, applied_utc {int} NOT NULL, "
                                   "program {text} NOT NULL)")));
}

} // namespace

QString HerdSchema::dialectSql(const HerdConnection& connection, const QString& sql)
{
    using Type = HerdConnection::Type;
    QString out = sql;
    out.replace(QStringLiteral("{id}"), connection.typeName(Type::Id));
    out.replace(QStringLiteral("{int}"), connection.typeName(Type::Integer));
    out.replace(QStringLiteral("{real}"), connection.typeName(Type::Real));
    out.replace(QStringLiteral("{text}"), connection.typeName(Type::Text));
    out.replace(QStringLiteral("{blob}"), connection.typeName(Type::Blob));
    out.replace(QStringLiteral("{clustered}"), connection.clusteredTableSuffix());
    return out;
}

int HerdSchema::version(HerdConnection& connection)
{
    if (!connection.hasTable(QStringLiteral("schema_version")))
        return connection.ok() ? 0 : -1;
    auto statement = connection.prepare(QStringLiteral("SELECT MAX(version) FROM schema_version"));
    if (!statement || !statement->next())
        return statement && statement->succeeded() ? 0 : -1;
    return statement->isNull(0) ? 0 : static_cast<int>(statement->intValue(0));
}

HerdSchema::Result HerdSchema::prepare(HerdConnection& connection)
{
    return prepare(connection, CurrentVersion);
}

HerdSchema::Result HerdSchema::prepare(HerdConnection& connection, int wanted)
{
    Result result;
    int found = version(connection);
    result.foundVersion = found;
    if (found < 0) {
        result.error = connection.errorText();
        return result;
    }
    if (found > CurrentVersion) {
        result.outcome = Outcome::Newer;
        return result;
    }
    wanted = std::min(wanted, CurrentVersion);
    while (found < wanted) {
        if (!connection.beginWrite()) {
            result.error = connection.errorText();
            return result;
        }
        // Another program may have migrated while this one waited.
        found = version(connection);
        if (found >= wanted || found < 0) {
            connection.rollback();
            if (found < 0) {
                result.error = connection.errorText();
                return result;
            }
            break;
        }
        bool done =
            createVersionTable(connection) &&
            connection.execute(dialectSql(
                connection, QString::fromUtf8(Migrations[static_cast<std::size_t>(found)])));
        if (done) {
            auto mark = connection.prepare(QStringLiteral(
                "INSERT INTO schema_version (version, applied_utc, program) VALUES (?, ?, ?)"));
            done = mark != nullptr;
            if (done) {
                mark->bindInt(1, found + 1);
                mark->bindInt(2, QDateTime::currentSecsSinceEpoch());
                mark->bindText(3, QStringLiteral("Harvane " HARVANE_VERSION));
                done = mark->run();
            }
        }
        if (!done || !connection.commit()) {
            result.error = connection.errorText();
            connection.rollback();
            return result;
        }
        ++found;
    }
    result.foundVersion = version(connection);
    result.outcome = result.foundVersion > CurrentVersion ? Outcome::Newer : Outcome::Ready;
    return result;
}
