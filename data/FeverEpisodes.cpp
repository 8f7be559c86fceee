#include "data/FeverEpisodes.h"

#include "data/RecordIndex.h"

#include <algorithm>

void FeverEpisodeWalker::close()
{
    if (m_open && m_open->end - m_open->start >= m_criteria.minimumSeconds)
        m_episodes.push_back(*m_open);
    m_open.reset();
}

void FeverEpisodeWalker::above(std::int64_t time, std::int16_t raw)
{
    if (m_open && time - m_lastSeen > m_criteria.toleratedGapSeconds)
        close();
    if (!m_open)
        m_open = FeverEpisode{time, time, raw, time, 0};
    m_open->end = time;
    m_lastSeen = time;
    ++m_open->readingsAbove;
    if (raw > m_open->peakRaw) {
        m_open->peakRaw = raw;
        m_open->peakTime = time;
    }
}

void FeverEpisodeWalker::leftOut(std::int64_t time)
{
    if (m_open && time - m_lastSeen <= m_criteria.toleratedGapSeconds)
        m_lastSeen = time;
}

std::vector<FeverEpisode> FeverEpisodeWalker::finish()
{
    close();
    return std::move(m_episodes);
}

namespace {
// Compared in raw 1/256 °C: "above 39.5" is above raw 10112.
double limitOf(const FeverCriteria& criteria)
{
    return criteria.aboveCelsius * 256.0;
}
} // namespace

std::vector<FeverEpisode> FeverEpisodes::find(const RecordIndex& index,
                                              const FeverCriteria& criteria)
{
    const double limit = limitOf(criteria);
    FeverEpisodeWalker walker(criteria);
    const std::size_t count = index.completeRecords();
    for (std::size_t pos = 0; pos < count; ++pos) {
        const std::size_t record = index.timeOrderedRecord(pos);
        const std::int16_t raw = index.bodyRaw(record);
        if (raw > 0 && raw > limit)
            walker.above(index.recordTime(record), raw);
    }
    return walker.finish();
}

std::vector<FeverEpisode> FeverEpisodes::find(std::span<const std::int64_t> times,
                                              std::span<const std::int16_t> body,
                                              const FeverCriteria& criteria,
                                              std::span<const std::uint8_t> leftOut)
{
    const double limit = limitOf(criteria);
    FeverEpisodeWalker walker(criteria);
    const std::size_t count = std::min(times.size(), body.size());
    const bool marks = leftOut.size() >= count;
    for (std::size_t i = 0; i < count; ++i) {
        if (marks && leftOut[i] != 0)
            walker.leftOut(times[i]);
        else if (body[i] > 0 && body[i] > limit)
            walker.above(times[i], body[i]);
    }
    return walker.finish();
}
