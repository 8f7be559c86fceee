// The detectors on small made-up series, each showing the edge of its rule.

#include "herd/AlertDetectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr std::int64_t Minute = 60;
constexpr std::int64_t Hour = 3600;
constexpr std::int64_t Day = 86400;
// 2024-03-01 00:00 UTC.
constexpr std::int64_t Start = 1709251200;

std::int16_t raw(double celsius)
{
    return static_cast<std::int16_t>(std::lround(celsius * 256));
}

// One record a minute for `days` days: the temperature and activity that
// `body` and `activity` give for each minute (a small wobble added so that
// medians and means see real readings), head-position changes alike.
struct Series {
    std::vector<std::int64_t> utc;
    std::vector<std::int16_t> body;
    std::vector<std::uint16_t> activity;
    std::vector<std::uint8_t> heads;

    Series(
        int days, const std::function<double(std::int64_t)>& temperature,
        const std::function<double(std::int64_t)>& moving = [](std::int64_t) { return 300.0; })
    {
        for (std::int64_t t = Start; t < Start + days * Day; t += Minute) {
            utc.push_back(t);
            const double wobble = 0.03 * std::sin(static_cast<double>(t) / 700.0);
            const double c = temperature(t);
            body.push_back(c <= 0 ? std::int16_t{0} : raw(c + wobble));
            const double a = moving(t);
            activity.push_back(static_cast<std::uint16_t>(a + 20 * std::sin(t / 900.0)));
            heads.push_back(static_cast<std::uint8_t>(std::clamp(a / 60.0, 0.0, 255.0)));
        }
    }
    [[nodiscard]] AnimalSeries series() const { return {utc, body, activity, heads}; }
};

// A cow's drink: the rumen cools by `depth` at once and warms again with a
// time constant of `minutes` (20 by default).
double drinkAt(std::int64_t t, std::int64_t at, double depth, double minutes = 20)
{
    if (t < at)
        return 0;
    return depth * std::exp(-static_cast<double>(t - at) / (minutes * 60));
}

const HerdZone Utc;

std::vector<DetectedAlert> ofKind(const std::vector<DetectedAlert>& alerts, AlertKind kind)
{
    std::vector<DetectedAlert> out;
    for (const DetectedAlert& a : alerts)
        if (a.kind == kind)
            out.push_back(a);
    return out;
}

} // namespace

TEST(AlertDetectors, DrinkingFindsEachDropDeepEnoughAndItsRecoveryAndCountsBoutsPerDay)
{
    // Day 1: drinks of 3 °C at 08:00 and 0.6 °C at 12:00 (too shallow), and of
    // 6 °C at 18:00; day 2: one of 2 °C at 09:00.
    const std::int64_t d1 = Start + 8 * Hour;
    const std::int64_t shallow = Start + 12 * Hour;
    const std::int64_t deep = Start + 18 * Hour;
    const std::int64_t d2 = Start + Day + 9 * Hour;
    const Series s(2, [&](std::int64_t t) {
        return 38.6 - drinkAt(t, d1, 3) - drinkAt(t, shallow, 0.6) - drinkAt(t, deep, 6) -
               drinkAt(t, d2, 2);
    });
    const DrinkingResult r = AlertDetectors::drinking(s.series(), AlertSettings{});
    ASSERT_EQ(r.drinks.size(), 3U);
    const std::int64_t starts[] = {d1, deep, d2};
    const double depths[] = {3, 6, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(std::abs(r.drinks[i].start - starts[i]), 2 * Minute);
        EXPECT_NEAR(r.drinks[i].depthC, depths[i], 0.15);
        EXPECT_TRUE(r.drinks[i].recovered);
        // Back within 0.3 °C: 20 min × ln(depth / 0.3).
        const double back = 1200 * std::log(depths[i] / 0.3);
        EXPECT_NEAR(static_cast<double>(r.drinks[i].end - starts[i]), back, 8 * Minute);
        // Left out of the temperature the other rules read.
        const auto inside = static_cast<std::size_t>((starts[i] + 5 * Minute - Start) / Minute);
        EXPECT_EQ(r.body[inside], 0);
        EXPECT_EQ(r.leftOut[inside], 1);
    }
    const auto days = AlertDetectors::boutsPerDay(r.drinks, Utc);
    ASSERT_EQ(days.size(), 2U);
    EXPECT_EQ(days[0].second, 2);
    EXPECT_EQ(days[1].second, 1);
    EXPECT_EQ(days[1].first, days[0].first + 1);
}

TEST(AlertDetectors, ADrinkNeitherFakesNorHidesAFever)
{
    // Ten days of a cow that drinks twelve cold draughts a day (which
    // lowers her plain daily mean by about a degree), then three warmer
    // hours without drinking, 0.5 °C up: no fever against her own baseline.
    const auto heavyDrinker = [](std::int64_t t) {
        double c = 38.6;
        const std::int64_t day = (t - Start) / Day;
        if (day < 10)
            for (int k = 0; k < 12; ++k)
                c -= drinkAt(t, Start + day * Day + 3600 + k * 7200, 6);
        if (t >= Start + 10 * Day + 10 * Hour && t < Start + 10 * Day + 13 * Hour)
            c += 0.5;
        return c;
    };
    const Series faked(11, heavyDrinker);
    const auto alerts = AlertDetectors::all(faked.series(), Utc, {}, AlertSettings{}).alerts;
    EXPECT_TRUE(ofKind(alerts, AlertKind::Fever).empty());
    // The same day read without the drinks left out shows what they would
    // have faked.
    const auto plain =
        AlertDetectors::feverAgainstBaseline(faked.utc, faked.body, {}, Utc, AlertSettings{});
    EXPECT_FALSE(plain.empty());

    // A real fever (+1.5 °C for 8 h on day 11) with a deep cold drink every
    // two hours, each keeping the rumen below the limit for over an hour:
    // one fever, not pieces, and not hidden.
    const std::int64_t feverFrom = Start + 11 * Day + 8 * Hour;
    const auto drinkingInFever = [&](std::int64_t t) {
        double c = 38.6;
        if (t >= feverFrom && t < feverFrom + 8 * Hour) {
            c += 1.5;
            for (int k = 0; k < 4; ++k)
                c -= drinkAt(t, feverFrom + 20 * Minute + k * 120 * Minute, 8, 30);
        }
        return c;
    };
    const Series hidden(12, drinkingInFever);
    for (const AlertKind kind : {AlertKind::Fever, AlertKind::FeverFixed}) {
        SCOPED_TRACE(AlertKinds::name(kind).toStdString());
        const auto fevers =
            ofKind(AlertDetectors::all(hidden.series(), Utc, {}, AlertSettings{}).alerts, kind);
        ASSERT_EQ(fevers.size(), 1U);
        EXPECT_LE(std::abs(fevers[0].start - feverFrom), 5 * Minute);
        EXPECT_GE(fevers[0].end - fevers[0].start, 7 * Hour);
        EXPECT_EQ(fevers[0].raised, fevers[0].start + 2 * Hour);
        if (kind == AlertKind::Fever) {
            EXPECT_NEAR(*fevers[0].baseline, 38.6, 0.05);
            EXPECT_NEAR(*fevers[0].threshold, 39.4, 0.05);
        }
    }
    // Read without the drinks left out, they cut the fever into pieces too
    // short to count.
    EXPECT_TRUE(
        AlertDetectors::feverAgainstBaseline(hidden.utc, hidden.body, {}, Utc, AlertSettings{})
            .empty());
    EXPECT_TRUE(AlertDetectors::feverFixed(hidden.utc, hidden.body, {}, AlertSettings{}).empty());
}

TEST(AlertDetectors, TheBaselineNeedsItsTenDaysAndTheFixedRuleNone)
{
    // A fever of +1.2 °C (39.8 °C) for 6 h on day `feverDay`.
    for (const int feverDay : {9, 10}) {
        SCOPED_TRACE(feverDay);
        const std::int64_t from = Start + feverDay * Day + 6 * Hour;
        const Series s(feverDay + 1, [&](std::int64_t t) {
            return t >= from && t < from + 6 * Hour ? 39.8 : 38.6;
        });
        const auto alerts = AlertDetectors::all(s.series(), Utc, {}, AlertSettings{}).alerts;
        EXPECT_EQ(ofKind(alerts, AlertKind::Fever).size(), feverDay >= 10 ? 1U : 0U);
        ASSERT_EQ(ofKind(alerts, AlertKind::FeverFixed).size(), 1U);
        EXPECT_NEAR(ofKind(alerts, AlertKind::FeverFixed)[0].peak, 39.8, 0.05);
    }
    // Shorter than the minimum time: nothing.
    const std::int64_t from = Start + 12 * Day;
    const Series brief(
        13, [&](std::int64_t t) { return t >= from && t < from + 90 * Minute ? 39.8 : 38.6; });
    EXPECT_TRUE(AlertDetectors::all(brief.series(), Utc, {}, AlertSettings{}).alerts.empty());
}

TEST(AlertDetectors, CalvingIsRaisedOnlyForPregnantAnimalsNearTheirExpectedDate)
{
    // The temperature falls by 0.5 °C on the last day before calving at the
    // start of day 20.
    const std::int64_t calving = Start + 20 * Day;
    const Series s(22, [&](std::int64_t t) {
        if (t >= calving - Day && t < calving)
            return 38.6 - 0.5;
        return 38.6;
    });
    const std::int64_t calvingDay = Utc.localDay(calving);
    struct Case {
        AnimalFacts facts;
        bool raised;
    };
    const Case cases[] = {
        {{false, calvingDay}, false},     {{true, std::nullopt}, false},
        {{true, calvingDay}, true},       {{true, calvingDay + 13}, true},
        {{true, calvingDay + 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facts.expectedCalvingDay.value_or(-1));
        const auto found =
            ofKind(AlertDetectors::all(s.series(), Utc, c.facts, AlertSettings{}).alerts,
                   AlertKind::Calving);
        ASSERT_EQ(found.size(), c.raised ? 1U : 0U);
        if (c.raised) {
            // Raised within the day before calving, once the day's mean is
            // 0.3 °C down: after about 0.6 of the day.
            EXPECT_GT(found[0].start, calving - Day);
            EXPECT_LT(found[0].start, calving);
            EXPECT_NEAR(found[0].peak, 0.5, 0.05);
        }
    }
}

TEST(AlertDetectors, HeatIsActivityAgainstTheAnimalsOwnSameHoursWithHeadChangesBeside)
{
    // Activity ×3 for 14 h from 20:00 on day `heatDay`.
    const auto cow = [](int heatDay, double usual) {
        const std::int64_t from = Start + heatDay * Day + 20 * Hour;
        return Series(
            heatDay + 2, [](std::int64_t) { return 38.6; },
            [=](std::int64_t t) { return t >= from && t < from + 14 * Hour ? 3 * usual : usual; });
    };
    const Series heat = cow(8, 300);
    const auto found = ofKind(AlertDetectors::all(heat.series(), Utc, {}, AlertSettings{}).alerts,
                              AlertKind::Heat);
    ASSERT_EQ(found.size(), 1U);
    const std::int64_t from = Start + 8 * Day + 20 * Hour;
    // The 12-hour mean reaches twice the baseline after 6 h of heat.
    EXPECT_NEAR(static_cast<double>(found[0].start - from), 6.0 * Hour, 1.5 * Hour);
    EXPECT_EQ(found[0].raised, found[0].start + 6 * Hour);
    EXPECT_NEAR(found[0].peak, 3.0, 0.2);
    EXPECT_NEAR(*found[0].baseline, 300, 15);
    ASSERT_TRUE(found[0].extra);
    EXPECT_NEAR(*found[0].extra, 3.0, 0.4);

    // Without most of the week before there is no baseline.
    const Series early = cow(3, 300);
    EXPECT_TRUE(ofKind(AlertDetectors::all(early.series(), Utc, {}, AlertSettings{}).alerts,
                       AlertKind::Heat)
                    .empty());
    // 1.5 times a busy cow's usual is no heat; twice a quiet cow's is.
    AlertSettings settings;
    settings.heatFactor = 1.6;
    EXPECT_FALSE(
        ofKind(AlertDetectors::all(heat.series(), Utc, {}, settings).alerts, AlertKind::Heat)
            .empty());
    settings.heatFactor = 3.5;
    EXPECT_TRUE(
        ofKind(AlertDetectors::all(heat.series(), Utc, {}, settings).alerts, AlertKind::Heat)
            .empty());
}

TEST(AlertDetectors, NotHeardAndImplantUnheard)
{
    // The implant goes unheard for `hours` from 10:00 on day 2 (and, as
    // always, for one record in twenty).
    for (const double hours : {5.0, 7.0, 40.0}) {
        SCOPED_TRACE(hours);
        const std::int64_t from = Start + 2 * Day + 10 * Hour;
        const std::int64_t to = from + static_cast<std::int64_t>(hours * Hour);
        const Series s(4, [&](std::int64_t t) {
            if ((t >= from && t < to) || (t / Minute) % 20 == 0)
                return 0.0;
            return 38.6;
        });
        const auto found = AlertDetectors::implantUnheard(s.series(), Utc, AlertSettings{});
        if (hours < 6) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].start, from);
        // Raised once a quarter of the day is without the implant.
        EXPECT_NEAR(static_cast<double>(found[0].raised - Start - 2 * Day - 10 * Hour), 5.7 * Hour,
                    0.5 * Hour);
        // Still going when the data end inside the silence.
        const std::int64_t seriesEnd = s.utc.back();
        EXPECT_EQ(found[0].ongoing, to > seriesEnd);
        EXPECT_NEAR(static_cast<double>(found[0].end), static_cast<double>(std::min(to, seriesEnd)),
                    2 * Minute);
    }
    EXPECT_FALSE(AlertDetectors::notHeard(Start, Start + 36 * Hour, AlertSettings{}));
    const auto late = AlertDetectors::notHeard(Start, Start + 37 * Hour, AlertSettings{});
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->ongoing);
    EXPECT_EQ(late->raised, Start + 36 * Hour);
    EXPECT_NEAR(late->peak, 37, 1e-9);
}

TEST(AlertDetectors, EveryParameterHasANameARangeHoldingItsDefaultAndACaption)
{
    const AlertSettings defaults;
    for (const AlertParameter& p : AlertParameters::all()) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(AlertParameters::find(QString::fromLatin1(p.name)), &p);
        EXPECT_GE(defaults.*(p.member), p.minimum);
        EXPECT_LE(defaults.*(p.member), p.maximum);
        EXPECT_NE(p.caption(), QString::fromLatin1(p.name));
    }
    for (const AlertKind k : AlertKinds::All)
        EXPECT_EQ(AlertKinds::fromName(AlertKinds::name(k)), k);
}
