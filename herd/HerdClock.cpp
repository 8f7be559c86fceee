#include "herd/HerdClock.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t Day = 86400;
// Tables are made for spans of this many days at least.
constexpr std::int64_t TableSpan = 400 * Day;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

HerdZone::HerdZone(QTimeZone zone) : m_zone(std::move(zone))
{
    if (!m_zone.isValid())
        m_zone = QTimeZone::utc();
}

void HerdZone::cover(std::int64_t utc) const
{
    if (utc >= m_from && utc <= m_to)
        return;
    std::int64_t from = utc - TableSpan;
    std::int64_t to = utc + TableSpan;
    if (m_to >= m_from) {
        from = std::min(from, m_from);
        to = std::max(to, m_to);
    }
    m_table.clear();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(from, QTimeZone::utc());
    m_table.emplace_back(from, m_zone.offsetFromUtc(start));
    const auto transitions =
        m_zone.transitions(start, QDateTime::fromSecsSinceEpoch(to, QTimeZone::utc()));
    for (const QTimeZone::OffsetData& t : transitions)
        m_table.emplace_back(t.atUtc.toSecsSinceEpoch(), t.offsetFromUtc);
    m_from = from;
    m_to = to;
}

int HerdZone::offsetAt(std::int64_t utc) const
{
    cover(utc);
    const auto after = std::upper_bound(
        m_table.begin(), m_table.end(), utc,
        [](std::int64_t t, const std::pair<std::int64_t, int>& e) { return t < e.first; });
    return after == m_table.begin() ? m_table.front().second : std::prev(after)->second;
}

std::vector<int> HerdZone::offsetsFor(std::int64_t local) const
{
    // Every offset a day around it might have, tried one by one.
    std::vector<int> candidates{offsetAt(local - 2 * Day), offsetAt(local + 2 * Day)};
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<int> valid;
    for (const int offset : candidates)
        if (offsetAt(local - offset) == offset)
            valid.push_back(offset);
    return valid;
}

int HerdZone::offsetBefore(std::int64_t local) const
{
    return offsetAt(local - 2 * Day);
}

std::int64_t HerdZone::localDay(std::int64_t utc) const
{
    return floorDiv(utc + offsetAt(utc), Day);
}

std::int64_t HerdZone::dayStart(std::int64_t day) const
{
    return toUtc(day * Day);
}

std::int64_t HerdZone::toUtc(std::int64_t local) const
{
    const std::vector<int> offsets = offsetsFor(local);
    if (!offsets.empty())
        return local - offsets.front();
    // In the skipped hour: the moment the clocks jumped.
    const int before = offsetBefore(local);
    cover(local);
    for (std::size_t i = 1; i < m_table.size(); ++i)
        if (m_table[i - 1].second == before && m_table[i].second > before &&
            m_table[i].first <= local - before && m_table[i].first > local - before - 2 * Day)
            return m_table[i].first;
    return local - before;
}

std::optional<std::int64_t> HerdZone::parse(const QString& text, bool endOfDay) const
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?\s*(Z|[+-]\d{2}:?\d{2})?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool hasTime = !m.captured(4).isEmpty();
    const int hour = hasTime ? m.captured(4).toInt() : 0;
    const int minute = hasTime ? m.captured(5).toInt() : 0;
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const std::int64_t local =
        date.startOfDay(QTimeZone::utc()).toSecsSinceEpoch() + hour * 3600 + minute * 60 + second;
    const QString zoneText = m.captured(7);
    const auto instant = [&](std::int64_t t) -> std::int64_t {
        if (zoneText.isEmpty())
            return toUtc(t);
        if (zoneText == QLatin1String("Z"))
            return t;
        QString digits = zoneText.mid(1);
        digits.remove(QLatin1Char(':'));
        const int offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        return zoneText.startsWith(QLatin1Char('-')) ? t + offset : t - offset;
    };
    if (!hasTime && endOfDay)
        return instant(local + 86400) - 1;
    return instant(local);
}

double SessionClock::driftAt(std::int64_t loggerTime) const
{
    if (drift.empty() || loggerTime <= start)
        return 0;
    std::int64_t x0 = start;
    double y0 = 0;
    for (std::size_t i = 0; i < drift.size(); ++i) {
        const auto [x1, y1] = drift[i];
        if (x1 <= x0)
            continue;
        if (loggerTime <= x1 || i + 1 == drift.size()) {
            // Between two known points, or beyond the last one at the same
            // rate.
            return y0 +
                   (y1 - y0) * static_cast<double>(loggerTime - x0) / static_cast<double>(x1 - x0);
        }
        x0 = x1;
        y0 = y1;
    }
    return y0;
}

std::int64_t SessionClock::toUtc(std::int64_t loggerTime) const
{
    return loggerTime - utcOffset - std::llround(driftAt(loggerTime));
}

std::int64_t SessionClock::toLoggerTime(std::int64_t utc) const
{
    std::int64_t t = utc + utcOffset;
    for (int i = 0; i < 3; ++i)
        t = utc + utcOffset + std::llround(driftAt(t));
    return t;
}
