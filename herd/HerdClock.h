#pragma once

#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <vector>

// The store's time zone: which UTC offset holds at an instant, which local
// calendar day an instant falls on, and the offsets a local time can have.
// Offsets are looked up in a table of the zone's transitions, made once per
// span, so that millions of records cost a few comparisons each.
class HerdZone {
public:
    HerdZone() : HerdZone(QTimeZone::utc()) {}
    explicit HerdZone(QTimeZone zone);

    [[nodiscard]] const QTimeZone& zone() const { return m_zone; }
    [[nodiscard]] QByteArray id() const { return m_zone.id(); }

    // Seconds to add to UTC for the local time at `utc`.
    [[nodiscard]] int offsetAt(std::int64_t utc) const;
    // The offsets with which the local time `local` (seconds, as if UTC) is
    // a real moment: one as a rule, two in the hour repeated when clocks go
    // back (the earlier moment, with the larger offset, first), none in the
    // hour skipped when they go forward.
    [[nodiscard]] std::vector<int> offsetsFor(std::int64_t local) const;
    // The offset in force just before `local` when it was skipped.
    [[nodiscard]] int offsetBefore(std::int64_t local) const;

    // Local calendar day of an instant, counted from 1970-01-01.
    [[nodiscard]] std::int64_t localDay(std::int64_t utc) const;
    // The first instant of a local day (its midnight, or the first moment
    // after it when midnight was skipped).
    [[nodiscard]] std::int64_t dayStart(std::int64_t day) const;

    // The UTC instant of a local time (seconds, as if UTC): the earlier
    // one in the hour that comes twice, the moment the clocks jumped to
    // for one in the hour that was skipped.
    [[nodiscard]] std::int64_t toUtc(std::int64_t local) const;
    // "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a "T" may
    // stand for the space) in this zone's time; with "Z" or "+HH:MM" after
    // it, in that offset. A date alone is the day's first second, or with
    // `endOfDay` its last. Nothing when the text is none of these.
    [[nodiscard]] std::optional<std::int64_t> parse(const QString& text, bool endOfDay) const;

private:
    void cover(std::int64_t utc) const;

    QTimeZone m_zone;
    // Offsets from each transition on, for the span looked at so far.
    mutable std::vector<std::pair<std::int64_t, int>> m_table;
    mutable std::int64_t m_from = 0;
    mutable std::int64_t m_to = -1;
};

// How a session's logger clock maps to UTC. Start set the clock from the
// PC's local time, so it runs at the UTC offset of that moment (a logger
// knows nothing of daylight saving time: its clock keeps that offset all
// session long) and drifts slowly. Where a download knows the logger's
// clock and the PC's UTC time at its status read, the drift found there is
// spread linearly back to the logging start (when the clock was right).
struct SessionClock {
    std::int64_t start = 0; // logger time when the clock was set (logging start)
    int utcOffset = 0;      // seconds the clock runs ahead of UTC by its setting
    // (logger time, seconds the clock was found ahead of the true time),
    // ascending in logger time.
    std::vector<std::pair<std::int64_t, double>> drift;

    [[nodiscard]] double driftAt(std::int64_t loggerTime) const;
    [[nodiscard]] std::int64_t toUtc(std::int64_t loggerTime) const;
    // The logger time that maps to `utc` (to within a second).
    [[nodiscard]] std::int64_t toLoggerTime(std::int64_t utc) const;

    // The drift a status read shows: the logger's clock, taken at the
    // session's offset, minus the PC's UTC time.
    [[nodiscard]] static std::int64_t offsetAtRead(std::int64_t loggerClock, int utcOffset,
                                                   std::int64_t pcUtc)
    {
        return loggerClock - utcOffset - pcUtc;
    }
};
