#pragma once

#include "herd/HerdClock.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The herd's health alerts: simple published rules on one animal's series
// of rumen temperature and collar activity, written as pure functions over
// columns (no store, no widgets) so that they are tested on small fixtures
// and run over years of records in a fraction of a second. They are
// screening aids that say which animal to look at, not diagnoses.
//
// Times are seconds since 1970 UTC; temperatures raw in 1/256 °C (0 or
// below: the implant was not heard); calendar days are the store's local
// days (HerdZone).

enum class AlertKind {
    Fever,          // above the animal's own baseline
    FeverFixed,     // above a fixed temperature (39.5 °C for 2 h)
    Calving,        // the daily mean falls before calving
    Heat,           // activity above the animal's own baseline
    NotHeard,       // no new records although the herd's downloads go on
    ImplantUnheard, // the logger records but hears its implant too seldom
};

namespace AlertKinds {
inline constexpr AlertKind All[] = {AlertKind::Fever,    AlertKind::FeverFixed,
                                    AlertKind::Calving,  AlertKind::Heat,
                                    AlertKind::NotHeard, AlertKind::ImplantUnheard};
// The name in the store, the command line and exports ("fever", "fever-fixed",
// "calving", "heat", "not-heard", "implant-unheard").
QString name(AlertKind kind);
std::optional<AlertKind> fromName(const QString& name);
// The words shown to a user.
QString caption(AlertKind kind);
} // namespace AlertKinds

// Every detector's parameters, with the published defaults. Shown and
// changed per herd (kept in the store); see AlertParameters for the list.
struct AlertSettings {
    // Drinking: a fall of at least dropC below the median of the preceding
    // medianMinutes, reached within withinMinutes; the span lasts until the
    // temperature is back within recoveryC of that median, at most
    // maxMinutes.
    double drinkDropC = 1.0;
    double drinkMedianMinutes = 30;
    double drinkWithinMinutes = 15;
    double drinkRecoveryC = 0.3;
    double drinkMaxMinutes = 120;
    // Fever against the animal's own baseline: at least riseC above the
    // mean of the previous baselineDays days, for at least minimumHours.
    double feverRiseC = 0.8;
    double feverBaselineDays = 10;
    double feverMinimumHours = 2;
    // The fixed rule: above aboveC for at least minimumHours.
    double fixedAboveC = 39.5;
    double fixedMinimumHours = 2;
    // Readings below the limit (or none) for up to this long do not end a
    // fever.
    double feverGapHours = 1;
    // Calving ahead: the mean of the last windowHours at least dropC below
    // the mean of the referenceDays days before, for animals marked pregnant
    // whose expected calving is within windowDays days.
    double calvingDropC = 0.3;
    double calvingWindowHours = 24;
    double calvingReferenceDays = 2;
    double calvingWindowDays = 14;
    // Heat: activity over a rolling windowHours at least factor times the
    // mean of the same windows over the previous baselineDays days, for at
    // least minimumHours.
    double heatFactor = 2.0;
    double heatWindowHours = 12;
    double heatBaselineDays = 7;
    double heatMinimumHours = 6;
    // Not heard: no record for notHeardHours while the herd's data go on;
    // the implant unheard for more than unheardShare of a day.
    double notHeardHours = 36;
    double unheardShare = 0.25;
};

// The parameters one by one, for showing, changing and storing them.
struct AlertParameter {
    const char* name;              // "fever.rise_c"
    double AlertSettings::*member; // where it is kept
    AlertKind detector;            // the detector it belongs to (drinking: Fever)
    bool drinking;                 // a parameter of the drinking detector
    double minimum;
    double maximum;
    const char* unit; // "°C", "h", "min", "days", "×", "share"
    // What it means, for the user (translated where shown).
    [[nodiscard]] QString caption() const;
};
namespace AlertParameters {
std::span<const AlertParameter> all();
const AlertParameter* find(const QString& name);
} // namespace AlertParameters

// One animal's records in time order, as the store's timeline gives them.
struct AnimalSeries {
    std::span<const std::int64_t> utc;
    std::span<const std::int16_t> body; // raw 1/256 °C; 0 or below: not heard
    std::span<const std::uint16_t> activity;
    std::span<const std::uint8_t> headChanges;

    [[nodiscard]] std::size_t size() const { return utc.size(); }
};

// A drink: the fall and the way back.
struct DrinkSpan {
    std::int64_t start = 0;     // the first reading of the fall
    std::int64_t end = 0;       // the first reading back within recovery (or the span's limit)
    std::int64_t lowestUtc = 0; // the lowest reading
    double depthC = 0;          // the median before minus the lowest reading
    double baselineC = 0;       // the median before
    bool recovered = false;     // back within recovery before the limit
    [[nodiscard]] bool contains(std::int64_t t) const { return t >= start && t < end; }
};

struct DrinkingResult {
    std::vector<DrinkSpan> drinks;
    // The body temperatures with the drinks left out (0 inside a span):
    // what every other detector reads.
    std::vector<std::int16_t> body;
    // 1 for each reading inside a drink: left out, and no gap for a fever.
    std::vector<std::uint8_t> leftOut;
};

// An alert found on a series: its span, when the rule was met, its peak and
// what it was compared with (for drawing it and for the worklist).
struct DetectedAlert {
    AlertKind kind = AlertKind::Fever;
    std::int64_t start = 0;  // the first reading or hour that met the condition
    std::int64_t end = 0;    // the last one
    std::int64_t raised = 0; // when the rule was met (start + its minimum time)
    bool ongoing = false;    // the condition still holds at the series' end
    double peak = 0; // fever: °C; heat: activity ratio; calving: fall in °C; unheard: share
    std::int64_t peakUtc = 0;
    std::optional<double> baseline;  // fever: °C; heat: activity per record; calving: °C
    std::optional<double> threshold; // the limit drawn on the plot
    std::optional<double> extra;     // heat: head-position changes ratio at the peak
};

// A value along time that a rule compares with, for the plot: one point
// per reading (fever) or hour (heat, calving).
struct AlertTrace {
    std::vector<std::int64_t> utc;
    std::vector<double> value;     // what is compared (°C, activity per record)
    std::vector<double> baseline;  // NaN where there is none
    std::vector<double> threshold; // NaN where there is none
    std::vector<double> extra;     // heat: head-position changes per record over the window
};

// What an animal is known to be, for the rules that need it.
struct AnimalFacts {
    bool pregnant = false;
    std::optional<std::int64_t> expectedCalvingDay; // local day
};

namespace AlertDetectors {

// Drinking drops and the temperature without them.
DrinkingResult drinking(const AnimalSeries& series, const AlertSettings& settings);
// Drinking bouts that began on each local day: (day, bouts), by day.
std::vector<std::pair<std::int64_t, int>> boutsPerDay(const std::vector<DrinkSpan>& drinks,
                                                      const HerdZone& zone);

// Fever against the animal's own mean of the previous days (`body` without
// drinks, `leftOut` marking them: they make no gap). `trace`, when given, receives each reading's
// baseline and limit.
std::vector<DetectedAlert> feverAgainstBaseline(std::span<const std::int64_t> utc,
                                                std::span<const std::int16_t> body,
                                                std::span<const std::uint8_t> leftOut,
                                                const HerdZone& zone, const AlertSettings& settings,
                                                AlertTrace* trace = nullptr);
// The fixed rule (the data explorer's fever episodes) on `body` without drinks.
std::vector<DetectedAlert> feverFixed(std::span<const std::int64_t> utc,
                                      std::span<const std::int16_t> body,
                                      std::span<const std::uint8_t> leftOut,
                                      const AlertSettings& settings);
// Calving ahead; nothing unless the animal is pregnant with an expected
// calving date (and then only within the window around it).
std::vector<DetectedAlert> calving(std::span<const std::int64_t> utc,
                                   std::span<const std::int16_t> body, const HerdZone& zone,
                                   const AnimalFacts& facts, const AlertSettings& settings,
                                   AlertTrace* trace = nullptr);
// Heat from activity, with head-position changes beside it.
std::vector<DetectedAlert> heat(const AnimalSeries& series, const AlertSettings& settings,
                                AlertTrace* trace = nullptr);
// The implant unheard for more than the set share of a local day.
std::vector<DetectedAlert> implantUnheard(const AnimalSeries& series, const HerdZone& zone,
                                          const AlertSettings& settings);
// No record for the set time although the herd's newest record is at
// `herdNewestUtc`.
std::optional<DetectedAlert> notHeard(std::int64_t lastRecordUtc, std::int64_t herdNewestUtc,
                                      const AlertSettings& settings);

// Every detector on one series (drinking first, its spans left out).
struct Result {
    DrinkingResult drinking;
    std::vector<DetectedAlert> alerts; // by start
};
Result all(const AnimalSeries& series, const HerdZone& zone, const AnimalFacts& facts,
           const AlertSettings& settings);

} // namespace AlertDetectors
