#include "herd/HerdStorePrivate.h"

#include "data/FeverEpisodes.h"
#include "herd/StreamBlocks.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <numeric>
#include <unordered_map>

using namespace HerdStoreDetail;

namespace {

// Deployment ID -> animal ID, from the rows of "SELECT id, animal_id".
std::unordered_map<std::int64_t, std::int64_t> animalOfDeployment(HerdStatement* rows)
{
    std::unordered_map<std::int64_t, std::int64_t> animalOf;
    if (rows != nullptr)
        while (rows->next())
            animalOf[rows->intValue(0)] = rows->intValue(1);
    return animalOf;
}

} // namespace

// --- Timelines and summaries ----------------------------------------------

bool HerdStore::loadPair(HerdTimeline& timeline, int loggerId, int implantId, std::int64_t fromUtc,
                         std::int64_t toUtc, std::int64_t deploymentId, const BlockCache* cache)
{
    if (toUtc < fromUtc)
        return true;
    std::vector<Session> sessions = sessionsOfPair(loggerId, implantId);
    struct Placed {
        Session session;
        SessionClock clock;
        std::int64_t firstUtc;
        std::int64_t lastUtc;
    };
    std::vector<Placed> placed;
    for (Session& s : sessions) {
        if (!s.firstTime || !s.lastTime)
            continue;
        SessionClock clock = clockOf(s);
        const std::int64_t a = clock.toUtc(*s.firstTime);
        const std::int64_t b = clock.toUtc(*s.lastTime);
        if (b < fromUtc || a > toUtc)
            continue;
        placed.push_back({std::move(s), std::move(clock), a, b});
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& x, const Placed& y) { return x.firstUtc < y.firstUtc; });

    for (const Placed& p : placed) {
        const Session& s = p.session;
        // Logger times that can map into the span (the drift is never
        // near an hour).
        const std::int64_t lo =
            fromUtc == INT64_MIN ? INT64_MIN : p.clock.toLoggerTime(fromUtc) - Hour;
        const std::int64_t hi = toUtc == INT64_MAX ? INT64_MAX : p.clock.toLoggerTime(toUtc) + Hour;
        std::vector<std::pair<std::int64_t, std::int64_t>> downloadEnds; // (stream bytes, id)
        {
            HerdStatement* d =
                statement(QStringLiteral("SELECT stream_bytes, id FROM download WHERE session_id = "
                                         "? ORDER BY stream_bytes, id"));
            if (d == nullptr)
                return false;
            d->bindInt(1, s.id);
            while (d->next())
                downloadEnds.emplace_back(d->intValue(0), d->intValue(1));
        }
        std::vector<std::int64_t> blockNumbers;
        {
            HerdStatement* b = statement(QStringLiteral(
                "SELECT block_no FROM block WHERE session_id = ? AND last_time >= ? AND first_time "
                "<= ? ORDER BY block_no"));
            if (b == nullptr)
                return false;
            b->bindInt(1, s.id);
            b->bindInt(2, lo);
            b->bindInt(3, hi);
            while (b->next())
                blockNumbers.push_back(b->intValue(0));
            if (!m_connection->ok())
                return false;
        }
        HerdTimeline::Segment segment;
        segment.sessionId = s.id;
        segment.deploymentId = deploymentId;
        segment.loggerId = loggerId;
        segment.implantId = implantId;
        segment.intervalSeconds = s.intervalSeconds;
        segment.firstRecord = timeline.recordCount();
        segment.firstGroup = timeline.groupCount();
        bool sessionStartMarked = false;
        std::size_t nextEnd = 0;
        const auto boundary = [&](HerdTimeline::Boundary::Kind kind, std::int64_t downloadId) {
            HerdTimeline::Boundary b;
            b.kind = kind;
            b.record = timeline.recordCount();
            b.utc = b.record < timeline.recordCount() ? timeline.recordUtc[b.record]
                    : b.record > 0                    ? timeline.recordUtc[b.record - 1]
                                                      : p.firstUtc;
            b.sessionId = s.id;
            b.downloadId = downloadId;
            b.loggerId = loggerId;
            b.implantId = implantId;
            timeline.boundaries.push_back(b);
        };
        for (const std::int64_t k : blockNumbers) {
            std::optional<BlockContent> decoded;
            const BlockContent* content = nullptr;
            if (cache != nullptr) {
                const auto found = cache->find({s.id, k});
                if (found != cache->end())
                    content = found->second;
            }
            if (content == nullptr) {
                HerdStatement* c = statement(QStringLiteral(
                    "SELECT columns FROM block WHERE session_id = ? AND block_no = ?"));
                if (c == nullptr)
                    return false;
                c->bindInt(1, s.id);
                c->bindInt(2, k);
                if (!c->next())
                    return false;
                decoded = BlockCodec::decode(c->blobValue(0));
                c->reset();
                if (!decoded) {
                    m_connection->fail(
                        HerdConnection::Failure::NotADatabase,
                        QCoreApplication::translate("HerdStore", "a stored block cannot be read"));
                    return false;
                }
                content = &*decoded;
            }
            const std::int64_t base = k * StreamBlocks::BlockBytes;
            std::size_t g = content->undatedGroups;
            for (std::size_t i = content->undatedRecords; i < content->records(); ++i) {
                const std::int64_t position = base + content->recordOffset[i];
                // The groups before this record.
                for (; g < content->groups() && content->groupOffset[g] < content->recordOffset[i];
                     ++g) {
                    const std::int64_t u = p.clock.toUtc(content->groupTime[g]);
                    if (u < fromUtc || u > toUtc)
                        continue;
                    timeline.groupUtc.push_back(u);
                    timeline.groupLoggerTime.push_back(content->groupTime[g]);
                    timeline.groupStart.push_back(
                        static_cast<std::uint32_t>(timeline.values.size()));
                    timeline.values.insert(timeline.values.end(),
                                           content->values.begin() + content->groupStart[g],
                                           content->values.begin() + content->groupEnd(g));
                }
                const std::int64_t u = p.clock.toUtc(content->recordTime[i]);
                if (u < fromUtc || u > toUtc)
                    continue;
                if (!sessionStartMarked) {
                    sessionStartMarked = true;
                    if (p.firstUtc >= fromUtc)
                        boundary(HerdTimeline::Boundary::Kind::SessionStart, 0);
                }
                for (; nextEnd < downloadEnds.size() && downloadEnds[nextEnd].first <= position;
                     ++nextEnd)
                    if (timeline.recordCount() > segment.firstRecord)
                        boundary(HerdTimeline::Boundary::Kind::DownloadEnd,
                                 downloadEnds[nextEnd].second);
                timeline.recordUtc.push_back(u);
                timeline.recordLoggerTime.push_back(content->recordTime[i]);
                timeline.body.push_back(content->body[i]);
                timeline.collar.push_back(content->collar[i]);
                timeline.activity.push_back(content->activity[i]);
                timeline.headDown.push_back(content->headDown[i]);
                timeline.headChanges.push_back(content->headChanges[i]);
            }
            for (; g < content->groups(); ++g) {
                const std::int64_t u = p.clock.toUtc(content->groupTime[g]);
                if (u < fromUtc || u > toUtc)
                    continue;
                timeline.groupUtc.push_back(u);
                timeline.groupLoggerTime.push_back(content->groupTime[g]);
                timeline.groupStart.push_back(static_cast<std::uint32_t>(timeline.values.size()));
                timeline.values.insert(timeline.values.end(),
                                       content->values.begin() + content->groupStart[g],
                                       content->values.begin() + content->groupEnd(g));
            }
        }
        // The downloads that ended after the last record shown, when the
        // span reaches the session's end.
        if (toUtc >= p.lastUtc && timeline.recordCount() > segment.firstRecord)
            for (; nextEnd < downloadEnds.size(); ++nextEnd)
                boundary(HerdTimeline::Boundary::Kind::DownloadEnd, downloadEnds[nextEnd].second);
        segment.endRecord = timeline.recordCount();
        segment.endGroup = timeline.groupCount();
        if (segment.endRecord > segment.firstRecord || segment.endGroup > segment.firstGroup)
            timeline.segments.push_back(segment);
    }
    return m_connection->ok();
}

std::optional<HerdTimeline> HerdStore::timeline(std::int64_t animalId, std::int64_t fromUtc,
                                                std::int64_t toUtc)
{
    m_connection->clearError();
    HerdTimeline timeline;
    timeline.animalId = animalId;
    HerdStatement* s = statement(QStringLiteral("SELECT name FROM animal WHERE id = ?"));
    if (s == nullptr)
        return std::nullopt;
    s->bindInt(1, animalId);
    if (!s->next()) {
        m_lastError = QCoreApplication::translate("HerdStore", "There is no such animal.");
        return std::nullopt;
    }
    timeline.animal = s->textValue(0);
    s->reset();
    if (!m_connection->beginRead()) {
        m_lastError = storeFailure();
        return std::nullopt;
    }
    if (!loadAnimal(timeline, animalId, fromUtc, toUtc, nullptr)) {
        m_lastError = storeFailure();
        m_connection->rollback();
        return std::nullopt;
    }
    m_connection->rollback();
    return timeline;
}

bool HerdStore::refreshPair(int loggerId, int implantId, std::int64_t fromUtc, std::int64_t toUtc,
                            const BlockCache* cache)
{
    for (const DeploymentRow& d : deploymentsWhere(
             QStringLiteral("logger_id = ? AND implant_id = ?"), loggerId, implantId)) {
        if (d.toUtc && *d.toUtc <= fromUtc)
            continue;
        if (d.fromUtc > toUtc)
            continue;
        if (!refreshDeployment(d.id, fromUtc, toUtc, cache))
            return false;
    }
    return m_connection->ok();
}

bool HerdStore::refreshDeployment(std::int64_t deploymentId, std::int64_t fromUtc,
                                  std::int64_t toUtc, const BlockCache* cache)
{
    std::vector<DeploymentRow> found = deploymentsWhere(QStringLiteral("id = ?"), deploymentId);
    if (found.empty())
        return m_connection->ok();
    const DeploymentRow& d = found.front();
    const std::int64_t depEnd = d.toUtc ? *d.toUtc - 1 : INT64_MAX;
    // Days outside the deployment have nothing of it.
    {
        HerdStatement* s = statement(QStringLiteral(
            "DELETE FROM day_summary WHERE deployment_id = ? AND (day < ? OR day > ?)"));
        if (s == nullptr)
            return false;
        s->bindInt(1, d.id);
        s->bindInt(2, m_zone.localDay(d.fromUtc));
        s->bindInt(3, depEnd == INT64_MAX ? INT64_MAX : m_zone.localDay(depEnd));
        if (!s->run())
            return false;
    }
    // The days the span touches; when the deployment was just cut short,
    // the day it now ends on (lo may then lie after hi on that day).
    const std::int64_t lo = std::max(fromUtc, d.fromUtc);
    const std::int64_t hi = std::min(toUtc, depEnd);
    const std::int64_t firstDay = m_zone.localDay(lo);
    std::int64_t lastDay = hi == INT64_MAX ? firstDay : m_zone.localDay(hi);
    if (lastDay < firstDay)
        return refreshDeploymentTotals(d.id);
    // A margin of a day either side, so that fever episodes that run over
    // midnight are seen whole enough.
    const std::int64_t loadFrom = std::max(d.fromUtc, m_zone.dayStart(firstDay) - Day);
    const std::int64_t loadTo =
        hi == INT64_MAX ? depEnd : std::min(depEnd, m_zone.dayStart(lastDay + 1) + Day);
    HerdTimeline t;
    if (!loadPair(t, d.loggerId, d.implantId, loadFrom, loadTo, d.id, cache))
        return false;
    if (hi == INT64_MAX) {
        for (const std::int64_t u : t.recordUtc)
            lastDay = std::max(lastDay, m_zone.localDay(u));
        HerdStatement* s =
            statement(QStringLiteral("SELECT MAX(day) FROM day_summary WHERE deployment_id = ?"));
        if (s == nullptr)
            return false;
        s->bindInt(1, d.id);
        if (s->next() && !s->isNull(0))
            lastDay = std::max(lastDay, s->intValue(0));
        s->reset();
    }

    struct Acc {
        std::int64_t records = 0;
        std::int64_t bodyCount = 0;
        std::int16_t bodyMin = 0;
        std::int16_t bodyMax = 0;
        std::int64_t bodySum = 0;
        std::int64_t activitySum = 0;
        std::uint32_t readingHours = 0;
        std::uint32_t recordHours = 0;
        int fevers = 0;
        std::int64_t firstUtc = 0;
        std::int64_t lastUtc = 0;
        std::int64_t lastBodyUtc = 0;
        std::int16_t lastBodyRaw = 0;
    };
    const std::size_t days = static_cast<std::size_t>(lastDay - firstDay + 1);
    std::vector<Acc> acc(days);
    std::vector<std::int64_t> starts(days + 1);
    for (std::size_t i = 0; i <= days; ++i)
        starts[i] = m_zone.dayStart(firstDay + static_cast<std::int64_t>(i));
    const auto dayIndex = [&](std::int64_t u) -> std::optional<std::size_t> {
        if (u < starts.front() || u >= starts.back())
            return std::nullopt;
        const auto after = std::upper_bound(starts.begin(), starts.end(), u);
        return static_cast<std::size_t>(after - starts.begin() - 1);
    };
    for (std::size_t i = 0; i < t.recordCount(); ++i) {
        const std::int64_t u = t.recordUtc[i];
        const auto day = dayIndex(u);
        if (!day)
            continue;
        Acc& a = acc[*day];
        const auto hour =
            static_cast<unsigned>(std::clamp<std::int64_t>((u - starts[*day]) / Hour, 0, 31));
        if (a.records == 0 || u < a.firstUtc)
            a.firstUtc = u;
        if (a.records == 0 || u > a.lastUtc)
            a.lastUtc = u;
        ++a.records;
        a.recordHours |= 1U << hour;
        a.activitySum += t.activity[i];
        const std::int16_t body = t.body[i];
        if (body > 0) {
            if (a.bodyCount == 0 || body < a.bodyMin)
                a.bodyMin = body;
            if (a.bodyCount == 0 || body > a.bodyMax)
                a.bodyMax = body;
            if (a.bodyCount == 0 || u >= a.lastBodyUtc) {
                a.lastBodyUtc = u;
                a.lastBodyRaw = body;
            }
            ++a.bodyCount;
            a.bodySum += body;
            a.readingHours |= 1U << hour;
        }
    }
    {
        const RecordIndex index = std::move(t).toRecordIndex(HerdTimeline::Clock::Utc, m_zone);
        for (const FeverEpisode& e : FeverEpisodes::find(index))
            if (const auto day = dayIndex(e.start))
                ++acc[*day].fevers;
    }

    HerdStatement* clear = statement(QStringLiteral(
        "DELETE FROM day_summary WHERE deployment_id = ? AND day >= ? AND day <= ?"));
    if (clear == nullptr)
        return false;
    clear->bindInt(1, d.id);
    clear->bindInt(2, firstDay);
    clear->bindInt(3, lastDay);
    if (!clear->run())
        return false;
    auto insert = m_connection->bulkInsert(
        QStringLiteral("day_summary"),
        {QStringLiteral("day"), QStringLiteral("deployment_id"), QStringLiteral("records"),
         QStringLiteral("body_count"), QStringLiteral("body_min"), QStringLiteral("body_max"),
         QStringLiteral("body_sum"), QStringLiteral("activity_sum"),
         QStringLiteral("reading_hours"), QStringLiteral("record_hours"),
         QStringLiteral("fever_episodes"), QStringLiteral("first_utc"), QStringLiteral("last_utc"),
         QStringLiteral("last_body_utc"), QStringLiteral("last_body_raw")},
        {});
    if (!insert)
        return false;
    for (std::size_t i = 0; i < days; ++i) {
        const Acc& a = acc[i];
        if (a.records == 0)
            continue;
        HerdStatement& row = insert->row();
        row.bindInt(1, firstDay + static_cast<std::int64_t>(i));
        row.bindInt(2, d.id);
        row.bindInt(3, a.records);
        row.bindInt(4, a.bodyCount);
        if (a.bodyCount > 0) {
            row.bindInt(5, a.bodyMin);
            row.bindInt(6, a.bodyMax);
        } else {
            row.bindNull(5);
            row.bindNull(6);
        }
        row.bindInt(7, a.bodySum);
        row.bindInt(8, a.activitySum);
        row.bindInt(9, a.readingHours);
        row.bindInt(10, a.recordHours);
        row.bindInt(11, a.fevers);
        row.bindInt(12, a.firstUtc);
        row.bindInt(13, a.lastUtc);
        if (a.bodyCount > 0) {
            row.bindInt(14, a.lastBodyUtc);
            row.bindInt(15, a.lastBodyRaw);
        } else {
            row.bindNull(14);
            row.bindNull(15);
        }
        if (!insert->add())
            return false;
    }
    return insert->finish() && refreshDeploymentTotals(d.id);
}

bool HerdStore::refreshDeploymentTotals(std::int64_t deploymentId)
{
    HerdStatement* s = statement(QStringLiteral(
        "UPDATE deployment SET "
        "first_utc = (SELECT MIN(first_utc) FROM day_summary WHERE deployment_id = deployment.id), "
        "last_utc = (SELECT MAX(last_utc) FROM day_summary WHERE deployment_id = deployment.id), "
        "records = (SELECT COALESCE(SUM(records), 0) FROM day_summary WHERE deployment_id = "
        "deployment.id), "
        "days = (SELECT COUNT(*) FROM day_summary WHERE deployment_id = deployment.id), "
        "latest_body_utc = (SELECT MAX(last_body_utc) FROM day_summary WHERE deployment_id = "
        "deployment.id), "
        "latest_body_raw = (SELECT last_body_raw FROM day_summary WHERE deployment_id = "
        "deployment.id AND last_body_utc IS NOT NULL ORDER BY last_body_utc DESC LIMIT 1) "
        "WHERE id = ?"));
    if (s == nullptr)
        return false;
    s->bindInt(1, deploymentId);
    return s->run();
}

std::vector<AnimalRow> HerdStore::animals()
{
    std::vector<AnimalRow> rows;
    m_connection->clearError();
    if (!m_connection->beginRead()) {
        m_lastError = storeFailure();
        return rows;
    }
    std::map<std::int64_t, std::size_t> byId;
    if (HerdStatement* s = statement(QStringLiteral(
            "SELECT id, name, ear_tag, notes, automatic, pregnant, expected_calving_day FROM "
            "animal ORDER BY name, id"))) {
        while (s->next()) {
            AnimalRow a;
            a.id = s->intValue(0);
            a.name = s->textValue(1);
            a.earTag = s->textValue(2);
            a.notes = s->textValue(3);
            a.automatic = s->intValue(4) != 0;
            a.pregnant = s->intValue(5) != 0;
            a.expectedCalvingDay = s->optionalInt(6);
            byId[a.id] = rows.size();
            rows.push_back(std::move(a));
        }
    }
    if (HerdStatement* s = statement(QStringLiteral("SELECT %1 FROM deployment ORDER BY "
                                                    "animal_id, from_utc, id")
                                         .arg(QLatin1String(DeploymentColumns)))) {
        while (s->next()) {
            const DeploymentRow d = readDeployment(*s);
            const auto found = byId.find(d.animalId);
            if (found != byId.end())
                rows[found->second].deployments.push_back(d);
        }
    }
    // Fever episodes of the last seven days, today included.
    std::map<std::int64_t, std::int64_t> fevers;
    if (HerdStatement* s = statement(QStringLiteral(
            "SELECT deployment_id, fever_episodes FROM day_summary WHERE day >= ? AND "
            "fever_episodes > 0"))) {
        // Read along the days (the table's own order), a week's rows.
        s->bindInt(1, m_zone.localDay(nowUtc()) - 6);
        while (s->next())
            fevers[s->intValue(0)] += s->intValue(1);
    }
    // The newest download of each logger and implant, with the span of
    // its session, for "last download".
    struct SessionDownload {
        int loggerId;
        int implantId;
        std::int64_t firstTime;
        std::int64_t lastTime;
        int utcOffset;
        std::int64_t imported;
    };
    std::map<std::pair<int, int>, std::vector<SessionDownload>> sessions;
    if (HerdStatement* s = statement(QStringLiteral(
            "SELECT s.logger_id, s.implant_id, s.first_time, s.last_time, s.utc_offset_s, "
            "MAX(d.imported_utc) FROM session s JOIN download d ON d.session_id = s.id WHERE "
            "s.first_time IS NOT NULL GROUP BY s.id, s.logger_id, s.implant_id, s.first_time, "
            "s.last_time, s.utc_offset_s"))) {
        while (s->next()) {
            const SessionDownload row{static_cast<int>(s->intValue(0)),
                                      static_cast<int>(s->intValue(1)),
                                      s->intValue(2),
                                      s->intValue(3),
                                      static_cast<int>(s->intValue(4)),
                                      s->intValue(5)};
            sessions[{row.loggerId, row.implantId}].push_back(row);
        }
    }
    for (AnimalRow& a : rows) {
        for (const DeploymentRow& d : a.deployments) {
            if (d.lastUtc && (!a.dataUntilUtc || *d.lastUtc > *a.dataUntilUtc))
                a.dataUntilUtc = d.lastUtc;
            a.daysCovered += d.days;
            if (d.latestBodyUtc && (!a.latestBodyUtc || *d.latestBodyUtc > *a.latestBodyUtc)) {
                a.latestBodyUtc = d.latestBodyUtc;
                a.latestBodyRaw = d.latestBodyRaw;
            }
            const auto f = fevers.find(d.id);
            if (f != fevers.end())
                a.feverEpisodesLast7Days += f->second;
            const auto pair = sessions.find({d.loggerId, d.implantId});
            if (pair == sessions.end())
                continue;
            for (const SessionDownload& s : pair->second) {
                // Without the drift: a session belongs to the deployment
                // when its records (to within a day) fall in it.
                const std::int64_t first = s.firstTime - s.utcOffset;
                const std::int64_t last = s.lastTime - s.utcOffset;
                if (last < d.fromUtc - Day || (d.toUtc && first > *d.toUtc + Day))
                    continue;
                if (!a.lastDownloadUtc || s.imported > *a.lastDownloadUtc)
                    a.lastDownloadUtc = s.imported;
            }
        }
    }
    if (!m_connection->ok())
        m_lastError = storeFailure();
    m_connection->rollback();
    return rows;
}

std::optional<AnimalRow> HerdStore::animal(const QString& name)
{
    for (AnimalRow& a : animals())
        if (a.name == name)
            return std::move(a);
    return std::nullopt;
}

std::vector<DaySummary> HerdStore::daySummaries(std::int64_t fromDay, std::int64_t toDay)
{
    std::vector<DaySummary> rows;
    m_connection->clearError();
    if (toDay < fromDay)
        return rows;
    if (!m_connection->beginRead()) {
        m_lastError = storeFailure();
        return rows;
    }
    const auto animalOf =
        animalOfDeployment(statement(QStringLiteral("SELECT id, animal_id FROM deployment")));
    // One row per deployment and day, in day order; an animal that wore
    // two loggers on one day has two, joined below.
    std::vector<std::uint32_t> readingHours;
    const auto expected = animalOf.size() * static_cast<std::size_t>(toDay - fromDay + 1);
    rows.reserve(std::min<std::size_t>(expected, 4'000'000));
    readingHours.reserve(rows.capacity());
    HerdStatement* s = statement(QStringLiteral(
        "SELECT day, deployment_id, records, body_count, body_min, body_max, body_sum, "
        "activity_sum, reading_hours, fever_episodes FROM day_summary WHERE day >= ? AND day <= "
        "?"));
    if (s != nullptr) {
        s->bindInt(1, fromDay);
        s->bindInt(2, toDay);
        while (s->next()) {
            const auto animal = animalOf.find(s->intValue(1));
            if (animal == animalOf.end())
                continue;
            DaySummary cell;
            cell.animalId = animal->second;
            cell.day = s->intValue(0);
            cell.records = s->intValue(2);
            cell.bodyReadings = s->intValue(3);
            if (cell.bodyReadings > 0) {
                cell.bodyMinRaw = static_cast<std::int16_t>(s->intValue(4));
                cell.bodyMaxRaw = static_cast<std::int16_t>(s->intValue(5));
            }
            cell.bodySumRaw = s->intValue(6);
            cell.activitySum = s->intValue(7);
            cell.feverEpisodes = static_cast<int>(s->intValue(9));
            rows.push_back(cell);
            readingHours.push_back(static_cast<std::uint32_t>(s->intValue(8)));
        }
    }
    if (!m_connection->ok())
        m_lastError = storeFailure();
    m_connection->rollback();

    // By animal, then day: the rows of each animal, in the day order read.
    std::unordered_map<std::int64_t, std::uint32_t> bucketOf;
    std::vector<std::int64_t> animalIds;
    for (const auto& [deployment, animal] : animalOf)
        if (bucketOf.emplace(animal, 0).second)
            animalIds.push_back(animal);
    std::sort(animalIds.begin(), animalIds.end());
    for (std::size_t b = 0; b < animalIds.size(); ++b)
        bucketOf[animalIds[b]] = static_cast<std::uint32_t>(b);
    std::vector<std::uint32_t> start(animalIds.size() + 1, 0);
    std::vector<std::uint32_t> bucket(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bucket[i] = bucketOf[rows[i].animalId];
        ++start[bucket[i] + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        order[start[bucket[i]]++] = static_cast<std::uint32_t>(i);
    std::vector<int> hoursInDay(static_cast<std::size_t>(toDay - fromDay + 1), 0);
    std::vector<DaySummary> cells;
    cells.reserve(rows.size());
    std::uint32_t hours = 0;
    const auto close = [&] {
        DaySummary& cell = cells.back();
        int& dayHours = hoursInDay[static_cast<std::size_t>(cell.day - fromDay)];
        if (dayHours == 0)
            dayHours = static_cast<int>(
                (m_zone.dayStart(cell.day + 1) - m_zone.dayStart(cell.day)) / Hour);
        cell.hoursWithoutReadings = dayHours - std::popcount(hours);
    };
    for (const std::uint32_t i : order) {
        const DaySummary& row = rows[i];
        if (!cells.empty() && cells.back().animalId == row.animalId &&
            cells.back().day == row.day) {
            DaySummary& cell = cells.back();
            cell.records += row.records;
            if (row.bodyReadings > 0) {
                cell.bodyMinRaw =
                    cell.bodyMinRaw ? std::min(*cell.bodyMinRaw, *row.bodyMinRaw) : row.bodyMinRaw;
                cell.bodyMaxRaw =
                    cell.bodyMaxRaw ? std::max(*cell.bodyMaxRaw, *row.bodyMaxRaw) : row.bodyMaxRaw;
            }
            cell.bodyReadings += row.bodyReadings;
            cell.bodySumRaw += row.bodySumRaw;
            cell.activitySum += row.activitySum;
            cell.feverEpisodes += row.feverEpisodes;
            hours |= readingHours[i];
            continue;
        }
        if (!cells.empty())
            close();
        cells.push_back(row);
        hours = readingHours[i];
    }
    if (!cells.empty())
        close();
    return cells;
}

std::vector<DayHeat> HerdStore::dayHeat(std::int64_t fromDay, std::int64_t toDay)
{
    std::vector<DayHeat> rows;
    m_connection->clearError();
    if (toDay < fromDay)
        return rows;
    if (!m_connection->beginRead()) {
        m_lastError = storeFailure();
        return rows;
    }
    const auto animalOf =
        animalOfDeployment(statement(QStringLiteral("SELECT id, animal_id FROM deployment")));
    rows.reserve(std::min<std::size_t>(
        animalOf.size() * static_cast<std::size_t>(toDay - fromDay + 1), 4'000'000));
    // body_max is NULL on a day without a body temperature.
    const auto s = m_connection->prepareStream(
        QStringLiteral("SELECT day, deployment_id, body_max, fever_episodes FROM day_summary "
                       "WHERE day >= ? AND day <= ?"));
    if (s) {
        s->bindInt(1, fromDay);
        s->bindInt(2, toDay);
        while (s->next()) {
            const auto animal = animalOf.find(s->intValue(1));
            if (animal == animalOf.end())
                continue;
            DayHeat& cell = rows.emplace_back();
            cell.animalId = animal->second;
            cell.day = s->intValue(0);
            if (!s->isNull(2))
                cell.bodyMaxRaw = static_cast<std::int16_t>(s->intValue(2));
            cell.feverEpisodes = static_cast<int>(s->intValue(3));
        }
    }
    if (!m_connection->ok())
        m_lastError = storeFailure();
    m_connection->rollback();
    return rows;
}

bool HerdStore::setTimeZone(const QByteArray& ianaId, QString* error)
{
    const QTimeZone zone(ianaId);
    if (!zone.isValid()) {
        setError(error, QCoreApplication::translate("HerdStore", "Unknown time zone: %1")
                            .arg(QString::fromLatin1(ianaId)));
        return false;
    }
    const HerdZone previous = m_zone;
    m_zone = HerdZone(zone);
    const bool ok = writeTransaction(error, [&](QString&) {
        HerdStatement* s = statement(
            QStringLiteral("UPDATE store_setting SET value = ? WHERE name = 'time_zone'"));
        if (s == nullptr)
            return false;
        s->bindText(1, QString::fromLatin1(ianaId));
        if (!s->run())
            return false;
        // Each session's clock was set in this zone's time.
        std::vector<Session> sessions;
        if (HerdStatement* all = statement(
                QStringLiteral("SELECT %1 FROM session").arg(QLatin1String(SessionColumns))))
            while (all->next())
                sessions.push_back(readSession<Session>(*all));
        for (const Session& session : sessions) {
            std::optional<std::int64_t> pc;
            std::optional<std::int64_t> clock;
            if (HerdStatement* k = statement(QStringLiteral(
                    "SELECT status_pc_utc, status_logger_time FROM download WHERE session_id = ? "
                    "AND status_pc_utc IS NOT NULL ORDER BY id"))) {
                k->bindInt(1, session.id);
                if (k->next()) {
                    pc = k->intValue(0);
                    clock = k->intValue(1);
                }
                k->reset();
            }
            const int offset = offsetForStart(session.startTime, clock, pc, session.firstTime);
            HerdStatement* u =
                statement(QStringLiteral("UPDATE session SET utc_offset_s = ? WHERE id = ?"));
            HerdStatement* d = u == nullptr
                                   ? nullptr
                                   : statement(QStringLiteral(
                                         "UPDATE download SET clock_offset_s = status_logger_time "
                                         "- ? - status_pc_utc WHERE session_id = ? AND "
                                         "status_pc_utc IS NOT NULL"));
            if (d == nullptr)
                return false;
            u->bindInt(1, offset);
            u->bindInt(2, session.id);
            d->bindInt(1, offset);
            d->bindInt(2, session.id);
            if (!u->run() || !d->run())
                return false;
        }
        HerdStatement* clear = statement(QStringLiteral("DELETE FROM day_summary"));
        if (clear == nullptr || !clear->run())
            return false;
        std::vector<std::int64_t> deployments;
        if (HerdStatement* all = statement(QStringLiteral("SELECT id FROM deployment")))
            while (all->next())
                deployments.push_back(all->intValue(0));
        for (const std::int64_t dep : deployments)
            if (!refreshDeployment(dep, INT64_MIN, INT64_MAX))
                return false;
        return true;
    });
    if (!ok)
        m_zone = previous;
    return ok;
}
