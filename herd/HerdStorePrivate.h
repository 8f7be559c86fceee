#pragma once

// What the parts of the herd store share: the rows read back, the
// transaction helper and a few small helpers. Not for the store's users.

#include "data/CivilTime.h"
#include "herd/HerdStore.h"

#include <QCoreApplication>
#include <QDateTime>

namespace HerdStoreDetail {

inline constexpr std::int64_t Day = 86400;
inline constexpr std::int64_t Hour = 3600;

// "YYYY-MM-DD HH:MM:SS" in the store's time zone.
inline QString formatUtcAsLocal(const HerdZone& zone, std::int64_t utc)
{
    return CivilTime::fromSeconds(utc + zone.offsetAt(utc)).toString();
}

inline std::int64_t nowUtc()
{
    return QDateTime::currentSecsSinceEpoch();
}

inline const char* const SessionColumns =
    "id, logger_id, logging_start, logging_start_time, implant_id, interval_s, utc_offset_s, "
    "stream_bytes, records, first_time, last_time";
inline const char* const DeploymentColumns =
    "id, animal_id, logger_id, implant_id, from_utc, to_utc, from_automatic, first_utc, last_utc, "
    "records, days, latest_body_utc, latest_body_raw";

template <typename Session> Session readSession(const HerdStatement& s)
{
    Session session;
    session.id = s.intValue(0);
    session.loggerId = static_cast<int>(s.intValue(1));
    session.loggingStart = s.textValue(2);
    session.startTime = s.optionalInt(3);
    session.implantId = static_cast<int>(s.intValue(4));
    session.intervalSeconds = static_cast<int>(s.intValue(5));
    session.utcOffset = static_cast<int>(s.intValue(6));
    session.streamBytes = s.intValue(7);
    session.records = s.intValue(8);
    session.firstTime = s.optionalInt(9);
    session.lastTime = s.optionalInt(10);
    return session;
}

inline DeploymentRow readDeployment(const HerdStatement& s)
{
    DeploymentRow d;
    d.id = s.intValue(0);
    d.animalId = s.intValue(1);
    d.loggerId = static_cast<int>(s.intValue(2));
    d.implantId = static_cast<int>(s.intValue(3));
    d.fromUtc = s.intValue(4);
    d.toUtc = s.optionalInt(5);
    d.fromAutomatic = s.intValue(6) != 0;
    d.firstUtc = s.optionalInt(7);
    d.lastUtc = s.optionalInt(8);
    d.records = s.intValue(9);
    d.days = s.intValue(10);
    d.latestBodyUtc = s.optionalInt(11);
    if (const auto raw = s.optionalInt(12))
        d.latestBodyRaw = static_cast<std::int16_t>(*raw);
    return d;
}

} // namespace HerdStoreDetail

struct HerdStore::Session {
    std::int64_t id = 0;
    int loggerId = 0;
    QString loggingStart;
    std::optional<std::int64_t> startTime;
    int implantId = 0;
    int intervalSeconds = 0;
    int utcOffset = 0;
    std::int64_t streamBytes = 0;
    std::int64_t records = 0;
    std::optional<std::int64_t> firstTime;
    std::optional<std::int64_t> lastTime;
};

struct HerdStore::StoredBlock {
    std::int64_t blockNo = 0;
    std::int64_t sourceBytes = 0;
    bool complete = false;
    std::int64_t records = 0;
    QByteArray hashes;
};

template <typename Work> bool HerdStore::writeTransaction(QString* error, Work&& work)
{
    m_connection->clearError();
    if (!m_connection->beginWrite()) {
        setError(error, storeFailure());
        return false;
    }
    QString problem;
    if (!work(problem) || !m_connection->ok()) {
        const QString message = problem.isEmpty() ? storeFailure() : problem;
        m_connection->rollback();
        setError(error, message);
        return false;
    }
    if (!m_connection->commit()) {
        setError(error, storeFailure());
        return false;
    }
    return true;
}
