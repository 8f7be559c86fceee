#include "herd/AlertDetectors.h"

#include "data/FeverEpisodes.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>

namespace {

constexpr std::int64_t Hour = 3600;
constexpr std::int64_t Day = 86400;
constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

double celsius(double raw)
{
    return raw / 256.0;
}

std::int64_t seconds(double hours)
{
    return static_cast<std::int64_t>(std::llround(hours * 3600.0));
}

// The local day of instants taken in ascending order, without a look-up for
// each.
class DayWalker {
public:
    explicit DayWalker(const HerdZone& zone) : m_zone(zone) {}
    std::int64_t dayOf(std::int64_t utc)
    {
        if (utc < m_start || utc >= m_next) {
            m_day = m_zone.localDay(utc);
            m_start = m_zone.dayStart(m_day);
            m_next = m_zone.dayStart(m_day + 1);
        }
        return m_day;
    }

private:
    const HerdZone& m_zone;
    std::int64_t m_day = 0;
    std::int64_t m_start = 1;
    std::int64_t m_next = 0;
};

// The median of the readings of a sliding span of time, kept sorted.
class SlidingMedian {
public:
    void add(std::int64_t t, std::int16_t v)
    {
        m_items.emplace_back(t, v);
        m_sorted.insert(std::upper_bound(m_sorted.begin(), m_sorted.end(), v), v);
    }
    void dropBefore(std::int64_t t)
    {
        while (!m_items.empty() && m_items.front().first < t) {
            erase(m_items.front().second);
            m_items.pop_front();
        }
    }
    void dropFrom(std::int64_t t)
    {
        while (!m_items.empty() && m_items.back().first >= t) {
            erase(m_items.back().second);
            m_items.pop_back();
        }
    }
    [[nodiscard]] std::size_t size() const { return m_sorted.size(); }
    [[nodiscard]] double median() const
    {
        const std::size_t n = m_sorted.size();
        return n % 2 == 1 ? m_sorted[n / 2] : (m_sorted[n / 2 - 1] + m_sorted[n / 2]) / 2.0;
    }

private:
    void erase(std::int16_t v)
    {
        const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), v);
        if (at != m_sorted.end() && *at == v)
            m_sorted.erase(at);
    }
    std::deque<std::pair<std::int64_t, std::int16_t>> m_items;
    std::vector<std::int16_t> m_sorted;
};

// Sums per UTC clock hour over a span of hours.
struct HourGrid {
    std::int64_t firstHour = 0;
    std::vector<double> sum;
    std::vector<double> sum2; // a second quantity (head-position changes)
    std::vector<std::uint32_t> count;

    [[nodiscard]] std::size_t size() const { return count.size(); }
    [[nodiscard]] std::int64_t endUtc(std::size_t h) const
    {
        return (firstHour + static_cast<std::int64_t>(h) + 1) * Hour;
    }
};

std::int64_t hourOf(std::int64_t utc)
{
    return utc >= 0 ? utc / Hour : -((-utc + Hour - 1) / Hour);
}

// Mean over the `width` hours ending at each hour, where at least half of
// them have readings; NaN elsewhere. `offset` shifts the window back.
std::vector<double> windowMeans(const HourGrid& grid, const std::vector<double>& sums,
                                std::size_t width, std::size_t offset)
{
    const std::size_t n = grid.size();
    std::vector<double> prefixSum(n + 1, 0);
    std::vector<std::uint32_t> prefixCount(n + 1, 0);
    std::vector<std::uint32_t> prefixHours(n + 1, 0);
    for (std::size_t h = 0; h < n; ++h) {
        prefixSum[h + 1] = prefixSum[h] + sums[h];
        prefixCount[h + 1] = prefixCount[h] + grid.count[h];
        prefixHours[h + 1] = prefixHours[h] + (grid.count[h] > 0 ? 1 : 0);
    }
    std::vector<double> out(n, NoValue);
    for (std::size_t h = 0; h < n; ++h) {
        if (h + 1 < width + offset)
            continue;
        const std::size_t end = h + 1 - offset;
        const std::size_t begin = end - width;
        const std::uint32_t count = prefixCount[end] - prefixCount[begin];
        const std::uint32_t hours = prefixHours[end] - prefixHours[begin];
        if (count > 0 && 2 * hours >= width)
            out[h] = (prefixSum[end] - prefixSum[begin]) / count;
    }
    return out;
}

// Runs of hours where `holds` is true, a gap of up to `gap` hours bridged.
template <typename Holds>
std::vector<std::pair<std::size_t, std::size_t>> runsOf(std::size_t n, std::size_t gap, Holds holds)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t h = 0; h < n; ++h) {
        if (!holds(h))
            continue;
        if (!runs.empty() && h - runs.back().second <= gap + 1)
            runs.back().second = h;
        else
            runs.emplace_back(h, h);
    }
    return runs;
}

std::int64_t lastUtc(std::span<const std::int64_t> utc)
{
    return utc.empty() ? 0 : utc.back();
}

} // namespace

// --- Kinds and parameters ---------------------------------------------------

QString AlertKinds::name(AlertKind kind)
{
    switch (kind) {
    case AlertKind::Fever:
        return QStringLiteral("fever");
    case AlertKind::FeverFixed:
        return QStringLiteral("fever-fixed");
    case AlertKind::Calving:
        return QStringLiteral("calving");
    case AlertKind::Heat:
        return QStringLiteral("heat");
    case AlertKind::NotHeard:
        return QStringLiteral("not-heard");
    case AlertKind::ImplantUnheard:
        break;
    }
    return QStringLiteral("implant-unheard");
}

std::optional<AlertKind> AlertKinds::fromName(const QString& name)
{
    for (const AlertKind kind : All)
        if (AlertKinds::name(kind) == name)
            return kind;
    return std::nullopt;
}

QString AlertKinds::caption(AlertKind kind)
{
    switch (kind) {
    case AlertKind::Fever:
        return QCoreApplication::translate("AlertKinds", "Fever (own baseline)");
    case AlertKind::FeverFixed:
        return QCoreApplication::translate("AlertKinds", "Fever (fixed limit)");
    case AlertKind::Calving:
        return QCoreApplication::translate("AlertKinds", "Calving ahead");
    case AlertKind::Heat:
        return QCoreApplication::translate("AlertKinds", "Heat");
    case AlertKind::NotHeard:
        return QCoreApplication::translate("AlertKinds", "Not heard");
    case AlertKind::ImplantUnheard:
        break;
    }
    return QCoreApplication::translate("AlertKinds", "Implant unheard");
}

namespace {
const std::array<AlertParameter, 21> Parameters{{
    {"drinking.drop_c", &AlertSettings::drinkDropC, AlertKind::Fever, true, 0.2, 10, "°C"},
    {"drinking.median_min", &AlertSettings::drinkMedianMinutes, AlertKind::Fever, true, 5, 240,
     "min"},
    {"drinking.within_min", &AlertSettings::drinkWithinMinutes, AlertKind::Fever, true, 1, 120,
     "min"},
    {"drinking.recovery_c", &AlertSettings::drinkRecoveryC, AlertKind::Fever, true, 0.05, 5, "°C"},
    {"drinking.max_min", &AlertSettings::drinkMaxMinutes, AlertKind::Fever, true, 10, 600, "min"},
    {"fever.rise_c", &AlertSettings::feverRiseC, AlertKind::Fever, false, 0.1, 5, "°C"},
    {"fever.baseline_days", &AlertSettings::feverBaselineDays, AlertKind::Fever, false, 1, 60,
     "days"},
    {"fever.minimum_h", &AlertSettings::feverMinimumHours, AlertKind::Fever, false, 0, 72, "h"},
    {"fever.gap_h", &AlertSettings::feverGapHours, AlertKind::Fever, false, 0, 12, "h"},
    {"fever-fixed.above_c", &AlertSettings::fixedAboveC, AlertKind::FeverFixed, false, 36, 43,
     "°C"},
    {"fever-fixed.minimum_h", &AlertSettings::fixedMinimumHours, AlertKind::FeverFixed, false, 0,
     72, "h"},
    {"calving.drop_c", &AlertSettings::calvingDropC, AlertKind::Calving, false, 0.05, 3, "°C"},
    {"calving.window_h", &AlertSettings::calvingWindowHours, AlertKind::Calving, false, 2, 72, "h"},
    {"calving.reference_days", &AlertSettings::calvingReferenceDays, AlertKind::Calving, false, 1,
     14, "days"},
    {"calving.expected_within_days", &AlertSettings::calvingWindowDays, AlertKind::Calving, false,
     0, 60, "days"},
    {"heat.factor", &AlertSettings::heatFactor, AlertKind::Heat, false, 1.05, 20, "×"},
    {"heat.window_h", &AlertSettings::heatWindowHours, AlertKind::Heat, false, 1, 48, "h"},
    {"heat.baseline_days", &AlertSettings::heatBaselineDays, AlertKind::Heat, false, 1, 30, "days"},
    {"heat.minimum_h", &AlertSettings::heatMinimumHours, AlertKind::Heat, false, 0, 48, "h"},
    {"not-heard.after_h", &AlertSettings::notHeardHours, AlertKind::NotHeard, false, 1, 720, "h"},
    {"implant-unheard.share", &AlertSettings::unheardShare, AlertKind::ImplantUnheard, false, 0.01,
     1, "share"},
}};
} // namespace

QString AlertParameter::caption() const
{
    const QString n = QString::fromLatin1(name);
    struct Text {
        const char* name;
        const char* text;
    };
    static const Text Texts[] = {
        {"drinking.drop_c",
         QT_TRANSLATE_NOOP("AlertParameters", "Drinking: fall below the median before")},
        {"drinking.median_min", QT_TRANSLATE_NOOP("AlertParameters", "Drinking: median over")},
        {"drinking.within_min", QT_TRANSLATE_NOOP("AlertParameters", "Drinking: fall within")},
        {"drinking.recovery_c", QT_TRANSLATE_NOOP("AlertParameters", "Drinking: back when within")},
        {"drinking.max_min", QT_TRANSLATE_NOOP("AlertParameters", "Drinking: longest span")},
        {"fever.rise_c", QT_TRANSLATE_NOOP("AlertParameters", "Fever: above own baseline by")},
        {"fever.baseline_days", QT_TRANSLATE_NOOP("AlertParameters", "Fever: baseline days")},
        {"fever.minimum_h", QT_TRANSLATE_NOOP("AlertParameters", "Fever: for at least")},
        {"fever.gap_h", QT_TRANSLATE_NOOP("AlertParameters", "Fevers: gaps bridged up to")},
        {"fever-fixed.above_c", QT_TRANSLATE_NOOP("AlertParameters", "Fixed fever: above")},
        {"fever-fixed.minimum_h",
         QT_TRANSLATE_NOOP("AlertParameters", "Fixed fever: for at least")},
        {"calving.drop_c",
         QT_TRANSLATE_NOOP("AlertParameters", "Calving: daily mean falls by at least")},
        {"calving.window_h", QT_TRANSLATE_NOOP("AlertParameters", "Calving: mean over")},
        {"calving.reference_days",
         QT_TRANSLATE_NOOP("AlertParameters", "Calving: against the days before")},
        {"calving.expected_within_days",
         QT_TRANSLATE_NOOP("AlertParameters", "Calving: expected date within")},
        {"heat.factor", QT_TRANSLATE_NOOP("AlertParameters", "Heat: activity times baseline")},
        {"heat.window_h", QT_TRANSLATE_NOOP("AlertParameters", "Heat: rolling window")},
        {"heat.baseline_days", QT_TRANSLATE_NOOP("AlertParameters", "Heat: baseline days")},
        {"heat.minimum_h", QT_TRANSLATE_NOOP("AlertParameters", "Heat: for at least")},
        {"not-heard.after_h", QT_TRANSLATE_NOOP("AlertParameters", "Not heard: no record for")},
        {"implant-unheard.share",
         QT_TRANSLATE_NOOP("AlertParameters", "Implant unheard: more than this share of a day")},
    };
    for (const Text& t : Texts)
        if (n == QLatin1String(t.name))
            return QCoreApplication::translate("AlertParameters", t.text);
    return n;
}

std::span<const AlertParameter> AlertParameters::all()
{
    return Parameters;
}

const AlertParameter* AlertParameters::find(const QString& name)
{
    for (const AlertParameter& p : Parameters)
        if (name == QLatin1String(p.name))
            return &p;
    return nullptr;
}

// --- Drinking ---------------------------------------------------------------

DrinkingResult AlertDetectors::drinking(const AnimalSeries& series, const AlertSettings& settings)
{
    DrinkingResult result;
    const std::size_t n = series.size();
    result.body.assign(series.body.begin(), series.body.end());
    result.leftOut.assign(n, 0);
    const auto medianSpan = static_cast<std::int64_t>(settings.drinkMedianMinutes * 60);
    const auto within = static_cast<std::int64_t>(settings.drinkWithinMinutes * 60);
    const auto longest = static_cast<std::int64_t>(settings.drinkMaxMinutes * 60);
    const double drop = settings.drinkDropC * 256.0;
    const double recovery = settings.drinkRecoveryC * 256.0;

    SlidingMedian window;
    // The medians of the last `within`, largest first (a falling deque).
    std::deque<std::pair<std::int64_t, double>> medians;
    std::optional<DrinkSpan> open;
    double lowest = 0;
    std::size_t openFirst = 0;
    const auto closeAt = [&](std::size_t endIndex, std::int64_t endTime, bool recovered) {
        open->end = endTime;
        open->recovered = recovered;
        open->depthC = celsius(open->baselineC * 256.0 - lowest);
        for (std::size_t k = openFirst; k < endIndex; ++k) {
            result.body[k] = 0;
            result.leftOut[k] = 1;
        }
        result.drinks.push_back(*open);
        open.reset();
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::int16_t v = series.body[i];
        const std::int64_t t = series.utc[i];
        if (open) {
            if (v > 0 && v >= open->baselineC * 256.0 - recovery) {
                closeAt(i, t, true);
            } else if (t - open->start > longest) {
                closeAt(i, t, false);
            } else {
                if (v > 0 && v < lowest) {
                    lowest = v;
                    open->lowestUtc = t;
                }
                continue;
            }
        }
        if (v <= 0)
            continue;
        window.dropBefore(t - medianSpan);
        while (!medians.empty() && medians.front().first < t - within)
            medians.pop_front();
        if (!medians.empty() && v <= medians.front().second - drop) {
            // A drink: it began with the first of the readings that led down
            // here, each already below the median minus the recovery margin.
            const double base = medians.front().second;
            std::size_t first = i;
            while (first > 0 && series.utc[first - 1] >= medians.front().first &&
                   (series.body[first - 1] <= 0 || series.body[first - 1] < base - recovery))
                --first;
            while (first < i && series.body[first] <= 0)
                ++first;
            open = DrinkSpan{};
            open->start = series.utc[first];
            open->baselineC = celsius(base);
            lowest = v;
            open->lowestUtc = t;
            openFirst = first;
            for (std::size_t k = first; k < i; ++k)
                if (series.body[k] > 0 && series.body[k] < lowest) {
                    lowest = series.body[k];
                    open->lowestUtc = series.utc[k];
                }
            // The fall leaves the median and the reference alone.
            window.dropFrom(open->start);
            medians.clear();
            continue;
        }
        window.add(t, v);
        // A median needs a few readings.
        if (window.size() >= 5) {
            const double m = window.median();
            while (!medians.empty() && medians.back().second <= m)
                medians.pop_back();
            medians.emplace_back(t, m);
        }
    }
    if (open)
        closeAt(n, lastUtc(series.utc) + 1, false);
    return result;
}

std::vector<std::pair<std::int64_t, int>>
AlertDetectors::boutsPerDay(const std::vector<DrinkSpan>& drinks, const HerdZone& zone)
{
    std::vector<std::pair<std::int64_t, int>> days;
    DayWalker walker(zone);
    for (const DrinkSpan& d : drinks) {
        const std::int64_t day = walker.dayOf(d.start);
        if (!days.empty() && days.back().first == day)
            ++days.back().second;
        else
            days.emplace_back(day, 1);
    }
    return days;
}

// --- Fevers -----------------------------------------------------------------

std::vector<DetectedAlert>
AlertDetectors::feverAgainstBaseline(std::span<const std::int64_t> utc,
                                     std::span<const std::int16_t> body,
                                     std::span<const std::uint8_t> leftOut, const HerdZone& zone,
                                     const AlertSettings& settings, AlertTrace* trace)
{
    std::vector<DetectedAlert> alerts;
    const std::size_t n = std::min(utc.size(), body.size());
    if (n == 0)
        return alerts;
    // Each local day's sum, count and hours with readings.
    DayWalker walker(zone);
    const std::int64_t firstDay = walker.dayOf(utc.front());
    const std::int64_t lastDay = walker.dayOf(utc[n - 1]);
    const auto days = static_cast<std::size_t>(std::max<std::int64_t>(0, lastDay - firstDay) + 1);
    std::vector<double> sum(days, 0);
    std::vector<std::int64_t> count(days, 0);
    std::vector<std::uint32_t> hours(days, 0);
    std::vector<std::uint32_t> dayIndex(n);
    std::vector<std::int64_t> dayStarts(days);
    for (std::size_t d = 0; d < days; ++d)
        dayStarts[d] = zone.dayStart(firstDay + static_cast<std::int64_t>(d));
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t day = walker.dayOf(utc[i]);
        const auto d = static_cast<std::size_t>(
            std::clamp<std::int64_t>(day - firstDay, 0, static_cast<std::int64_t>(days) - 1));
        dayIndex[i] = static_cast<std::uint32_t>(d);
        if (body[i] <= 0)
            continue;
        sum[d] += body[i];
        ++count[d];
        const auto hour =
            static_cast<unsigned>(std::clamp<std::int64_t>((utc[i] - dayStarts[d]) / Hour, 0, 31));
        hours[d] |= 1U << hour;
    }
    // The baseline of each day: the mean of the readings of the days before
    // it, when the animal's data reach that far back and most of those days
    // have readings for at least half of their hours.
    const auto span =
        static_cast<std::size_t>(std::max(1.0, std::round(settings.feverBaselineDays)));
    const auto needed = static_cast<std::size_t>(std::ceil(0.7 * static_cast<double>(span)));
    std::vector<double> baseline(days, NoValue);
    {
        double s = 0;
        std::int64_t c = 0;
        std::size_t full = 0;
        for (std::size_t d = 0; d < days; ++d) {
            if (d >= span) {
                if (full >= needed && c > 0)
                    baseline[d] = s / static_cast<double>(c);
                const std::size_t out = d - span;
                s -= sum[out];
                c -= count[out];
                if (std::popcount(hours[out]) >= 12)
                    --full;
            }
            s += sum[d];
            c += count[d];
            if (std::popcount(hours[d]) >= 12)
                ++full;
        }
    }
    const double rise = settings.feverRiseC * 256.0;
    FeverCriteria criteria;
    criteria.minimumSeconds = seconds(settings.feverMinimumHours);
    criteria.toleratedGapSeconds = seconds(settings.feverGapHours);
    FeverEpisodeWalker episodes(criteria);
    if (trace != nullptr) {
        trace->utc.reserve(trace->utc.size() + n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double base = baseline[dayIndex[i]];
        if (trace != nullptr && body[i] > 0) {
            trace->utc.push_back(utc[i]);
            trace->value.push_back(celsius(body[i]));
            trace->baseline.push_back(std::isnan(base) ? NoValue : celsius(base));
            trace->threshold.push_back(std::isnan(base) ? NoValue : celsius(base + rise));
            trace->extra.push_back(NoValue);
        }
        if (i < leftOut.size() && leftOut[i] != 0)
            episodes.leftOut(utc[i]);
        else if (body[i] > 0 && !std::isnan(base) && body[i] >= base + rise)
            episodes.above(utc[i], body[i]);
    }
    const std::int64_t seriesEnd = lastUtc(utc.first(n));
    for (const FeverEpisode& e : episodes.finish()) {
        DetectedAlert a;
        a.kind = AlertKind::Fever;
        a.start = e.start;
        a.end = e.end;
        a.raised = e.start + criteria.minimumSeconds;
        a.ongoing = seriesEnd - e.end <= criteria.toleratedGapSeconds;
        a.peak = e.peakCelsius();
        a.peakUtc = e.peakTime;
        const auto startIndex = static_cast<std::size_t>(
            std::lower_bound(utc.begin(), utc.begin() + static_cast<std::ptrdiff_t>(n), e.start) -
            utc.begin());
        const double base = baseline[dayIndex[std::min(startIndex, n - 1)]];
        a.baseline = celsius(base);
        a.threshold = celsius(base + rise);
        alerts.push_back(a);
    }
    return alerts;
}

std::vector<DetectedAlert> AlertDetectors::feverFixed(std::span<const std::int64_t> utc,
                                                      std::span<const std::int16_t> body,
                                                      std::span<const std::uint8_t> leftOut,
                                                      const AlertSettings& settings)
{
    FeverCriteria criteria;
    criteria.aboveCelsius = settings.fixedAboveC;
    criteria.minimumSeconds = seconds(settings.fixedMinimumHours);
    criteria.toleratedGapSeconds = seconds(settings.feverGapHours);
    std::vector<DetectedAlert> alerts;
    const std::int64_t seriesEnd = lastUtc(utc);
    for (const FeverEpisode& e : FeverEpisodes::find(utc, body, criteria, leftOut)) {
        DetectedAlert a;
        a.kind = AlertKind::FeverFixed;
        a.start = e.start;
        a.end = e.end;
        a.raised = e.start + criteria.minimumSeconds;
        a.ongoing = seriesEnd - e.end <= criteria.toleratedGapSeconds;
        a.peak = e.peakCelsius();
        a.peakUtc = e.peakTime;
        a.threshold = settings.fixedAboveC;
        alerts.push_back(a);
    }
    return alerts;
}

// --- Calving ----------------------------------------------------------------

std::vector<DetectedAlert> AlertDetectors::calving(std::span<const std::int64_t> utc,
                                                   std::span<const std::int16_t> body,
                                                   const HerdZone& zone, const AnimalFacts& facts,
                                                   const AlertSettings& settings, AlertTrace* trace)
{
    std::vector<DetectedAlert> alerts;
    const std::size_t n = std::min(utc.size(), body.size());
    if (!facts.pregnant || !facts.expectedCalvingDay || n == 0)
        return alerts;
    const auto windowDays = static_cast<std::int64_t>(std::llround(settings.calvingWindowDays));
    const std::int64_t from = zone.dayStart(*facts.expectedCalvingDay - windowDays);
    const std::int64_t to = zone.dayStart(*facts.expectedCalvingDay + windowDays + 1);
    const auto width =
        static_cast<std::size_t>(std::max(1.0, std::round(settings.calvingWindowHours)));
    const auto reference =
        static_cast<std::size_t>(std::max(1.0, std::round(settings.calvingReferenceDays * 24)));
    // Hours from the reference's start before the window to its end.
    HourGrid grid;
    grid.firstHour = hourOf(from) - static_cast<std::int64_t>(width + reference);
    const std::int64_t endHour = hourOf(std::min(to, lastUtc(utc.first(n)) + 1));
    if (endHour < grid.firstHour)
        return alerts;
    const auto hours = static_cast<std::size_t>(endHour - grid.firstHour + 1);
    grid.sum.assign(hours, 0);
    grid.count.assign(hours, 0);
    const auto begin = std::lower_bound(utc.begin(), utc.begin() + static_cast<std::ptrdiff_t>(n),
                                        grid.firstHour * Hour);
    for (auto it = begin; it != utc.begin() + static_cast<std::ptrdiff_t>(n); ++it) {
        const std::size_t i = static_cast<std::size_t>(it - utc.begin());
        const std::int64_t h = hourOf(utc[i]) - grid.firstHour;
        if (h >= static_cast<std::int64_t>(hours))
            break;
        if (body[i] <= 0)
            continue;
        grid.sum[static_cast<std::size_t>(h)] += body[i];
        ++grid.count[static_cast<std::size_t>(h)];
    }
    const std::vector<double> recent = windowMeans(grid, grid.sum, width, 0);
    const std::vector<double> before = windowMeans(grid, grid.sum, reference, width);
    const double drop = settings.calvingDropC * 256.0;
    const auto holds = [&](std::size_t h) {
        const std::int64_t end = grid.endUtc(h);
        return end > from && end <= to && grid.count[h] > 0 && !std::isnan(recent[h]) &&
               !std::isnan(before[h]) && before[h] - recent[h] >= drop;
    };
    if (trace != nullptr)
        for (std::size_t h = 0; h < hours; ++h) {
            if (grid.endUtc(h) <= from || std::isnan(recent[h]))
                continue;
            trace->utc.push_back(grid.endUtc(h));
            trace->value.push_back(celsius(recent[h]));
            trace->baseline.push_back(std::isnan(before[h]) ? NoValue : celsius(before[h]));
            trace->threshold.push_back(std::isnan(before[h]) ? NoValue : celsius(before[h] - drop));
            trace->extra.push_back(NoValue);
        }
    std::size_t lastWithData = 0;
    for (std::size_t h = 0; h < hours; ++h)
        if (grid.count[h] > 0)
            lastWithData = h;
    for (const auto& [first, last] : runsOf(hours, 3, holds)) {
        DetectedAlert a;
        a.kind = AlertKind::Calving;
        a.start = grid.endUtc(first);
        a.end = grid.endUtc(last);
        a.raised = a.start;
        a.ongoing = last + 1 >= lastWithData;
        std::size_t peak = first;
        for (std::size_t h = first; h <= last; ++h)
            if (holds(h) && before[h] - recent[h] > before[peak] - recent[peak])
                peak = h;
        a.peak = celsius(before[peak] - recent[peak]);
        a.peakUtc = grid.endUtc(peak);
        a.baseline = celsius(before[first]);
        a.threshold = celsius(before[first] - drop);
        alerts.push_back(a);
    }
    return alerts;
}

// --- Heat -------------------------------------------------------------------

std::vector<DetectedAlert> AlertDetectors::heat(const AnimalSeries& series,
                                                const AlertSettings& settings, AlertTrace* trace)
{
    std::vector<DetectedAlert> alerts;
    const std::size_t n = series.size();
    if (n == 0)
        return alerts;
    HourGrid grid;
    grid.firstHour = hourOf(series.utc.front());
    const auto hours = static_cast<std::size_t>(hourOf(series.utc[n - 1]) - grid.firstHour + 1);
    grid.sum.assign(hours, 0);
    grid.sum2.assign(hours, 0);
    grid.count.assign(hours, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto h = static_cast<std::size_t>(std::clamp<std::int64_t>(
            hourOf(series.utc[i]) - grid.firstHour, 0, static_cast<std::int64_t>(hours) - 1));
        grid.sum[h] += series.activity[i];
        grid.sum2[h] += series.headChanges[i];
        ++grid.count[h];
    }
    const auto width =
        static_cast<std::size_t>(std::max(1.0, std::round(settings.heatWindowHours)));
    const std::vector<double> activity = windowMeans(grid, grid.sum, width, 0);
    const std::vector<double> heads = windowMeans(grid, grid.sum2, width, 0);
    // The baseline: the mean of the same windows on the days before, when
    // most of them are there.
    const auto days =
        static_cast<std::size_t>(std::max(1.0, std::round(settings.heatBaselineDays)));
    const auto needed = static_cast<std::size_t>(std::ceil(0.7 * static_cast<double>(days)));
    std::vector<double> baseline(hours, NoValue);
    std::vector<double> headBaseline(hours, NoValue);
    for (std::size_t h = 0; h < hours; ++h) {
        double s = 0;
        double s2 = 0;
        std::size_t k = 0;
        for (std::size_t d = 1; d <= days && d * 24 <= h; ++d) {
            const double a = activity[h - d * 24];
            if (std::isnan(a))
                continue;
            s += a;
            s2 += heads[h - d * 24];
            ++k;
        }
        if (k >= needed && s > 0) {
            baseline[h] = s / static_cast<double>(k);
            headBaseline[h] = s2 / static_cast<double>(k);
        }
    }
    const double factor = settings.heatFactor;
    const auto holds = [&](std::size_t h) {
        return !std::isnan(activity[h]) && !std::isnan(baseline[h]) &&
               activity[h] >= factor * baseline[h];
    };
    if (trace != nullptr)
        for (std::size_t h = 0; h < hours; ++h) {
            if (std::isnan(activity[h]))
                continue;
            trace->utc.push_back(grid.endUtc(h));
            trace->value.push_back(activity[h]);
            trace->baseline.push_back(baseline[h]);
            trace->threshold.push_back(std::isnan(baseline[h]) ? NoValue : factor * baseline[h]);
            trace->extra.push_back(heads[h]);
        }
    const std::int64_t minimum = seconds(settings.heatMinimumHours);
    std::size_t lastWithData = 0;
    for (std::size_t h = 0; h < hours; ++h)
        if (grid.count[h] > 0)
            lastWithData = h;
    for (const auto& [first, last] : runsOf(hours, 1, holds)) {
        const std::int64_t start = grid.endUtc(first);
        const std::int64_t end = grid.endUtc(last);
        if (end - start < minimum)
            continue;
        DetectedAlert a;
        a.kind = AlertKind::Heat;
        a.start = start;
        a.end = end;
        a.raised = start + minimum;
        a.ongoing = last + 1 >= lastWithData;
        std::size_t peak = first;
        for (std::size_t h = first; h <= last; ++h)
            if (holds(h) && activity[h] / baseline[h] > activity[peak] / baseline[peak])
                peak = h;
        a.peak = activity[peak] / baseline[peak];
        a.peakUtc = grid.endUtc(peak);
        a.baseline = baseline[first];
        a.threshold = factor * baseline[first];
        if (headBaseline[peak] > 0)
            a.extra = heads[peak] / headBaseline[peak];
        alerts.push_back(a);
    }
    return alerts;
}

// --- Not heard --------------------------------------------------------------

std::vector<DetectedAlert> AlertDetectors::implantUnheard(const AnimalSeries& series,
                                                          const HerdZone& zone,
                                                          const AlertSettings& settings)
{
    std::vector<DetectedAlert> alerts;
    const std::size_t n = series.size();
    if (n < 2)
        return alerts;
    // The logging interval: the commonest step between records.
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < n && steps.size() < 2001; ++i)
        if (series.utc[i] > series.utc[i - 1])
            steps.push_back(series.utc[i] - series.utc[i - 1]);
    if (steps.empty())
        return alerts;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                     steps.end());
    const std::int64_t interval = steps[steps.size() / 2];
    const double limit = settings.unheardShare * static_cast<double>(Day);
    DayWalker walker(zone);
    std::int64_t day = walker.dayOf(series.utc.front());
    double unheard = 0;
    std::optional<std::int64_t> firstLong; // the first long silence of the day
    std::optional<std::int64_t> firstUnheard;
    std::int64_t runStart = 0;
    bool inRun = false;
    std::optional<DetectedAlert> open;
    bool dayFlagged = false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t t = series.utc[i];
        const std::int64_t d = walker.dayOf(t);
        if (d != day) {
            // An alert goes on over days that each pass the share.
            if (open && (!dayFlagged || d != day + 1)) {
                alerts.push_back(*open);
                open.reset();
            }
            dayFlagged = false;
            unheard = 0;
            firstLong.reset();
            firstUnheard.reset();
            day = d;
        }
        const bool heard = series.body[i] > 0;
        if (heard) {
            inRun = false;
            continue;
        }
        if (!inRun) {
            inRun = true;
            runStart = t;
        }
        if (!firstUnheard)
            firstUnheard = t;
        if (!firstLong && t - runStart >= Hour)
            firstLong = std::max(runStart, zone.dayStart(day));
        const std::int64_t step =
            i + 1 < n ? std::clamp<std::int64_t>(series.utc[i + 1] - t, 0, 2 * interval) : interval;
        unheard += static_cast<double>(step);
        const double share = unheard / static_cast<double>(Day);
        if (unheard > limit) {
            if (!dayFlagged && !open) {
                open = DetectedAlert{};
                open->kind = AlertKind::ImplantUnheard;
                open->start = firstLong.value_or(*firstUnheard);
                open->raised = t;
                open->threshold = settings.unheardShare;
            }
            dayFlagged = true;
            if (t - runStart >= Hour || open->end == 0)
                open->end = t;
            if (share > open->peak) {
                open->peak = share;
                open->peakUtc = t;
            }
        } else if (open && dayFlagged && t - runStart >= Hour) {
            // The silence goes on (not a record missed now and then).
            open->end = t;
        }
    }
    if (open) {
        open->ongoing = series.body[n - 1] <= 0;
        alerts.push_back(*open);
    }
    return alerts;
}

std::optional<DetectedAlert> AlertDetectors::notHeard(std::int64_t lastRecordUtc,
                                                      std::int64_t herdNewestUtc,
                                                      const AlertSettings& settings)
{
    const std::int64_t after = seconds(settings.notHeardHours);
    if (herdNewestUtc - lastRecordUtc <= after)
        return std::nullopt;
    DetectedAlert a;
    a.kind = AlertKind::NotHeard;
    a.start = lastRecordUtc;
    a.raised = lastRecordUtc + after;
    a.end = herdNewestUtc;
    a.ongoing = true;
    a.peak = static_cast<double>(herdNewestUtc - lastRecordUtc) / 3600.0;
    a.peakUtc = herdNewestUtc;
    a.threshold = settings.notHeardHours;
    return a;
}

// --- All --------------------------------------------------------------------

AlertDetectors::Result AlertDetectors::all(const AnimalSeries& series, const HerdZone& zone,
                                           const AnimalFacts& facts, const AlertSettings& settings)
{
    Result result;
    result.drinking = drinking(series, settings);
    const std::span<const std::int16_t> body(result.drinking.body);
    const auto add = [&result](std::vector<DetectedAlert> found) {
        result.alerts.insert(result.alerts.end(), found.begin(), found.end());
    };
    const std::span<const std::uint8_t> leftOut(result.drinking.leftOut);
    add(feverAgainstBaseline(series.utc, body, leftOut, zone, settings));
    add(feverFixed(series.utc, body, leftOut, settings));
    add(calving(series.utc, body, zone, facts, settings));
    add(heat(series, settings));
    add(implantUnheard(series, zone, settings));
    std::stable_sort(
        result.alerts.begin(), result.alerts.end(),
        [](const DetectedAlert& a, const DetectedAlert& b) { return a.start < b.start; });
    return result;
}
