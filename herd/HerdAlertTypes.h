#pragma once

#include "herd/AlertDetectors.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The herd's stored alerts as the worklist, the command line, the exports
// and the base station read them. Times are seconds since 1970 UTC.

// What a person made of an alert. An alert a person marked keeps its mark
// when new data evaluate it again.
enum class AlertState { Open, Checked, Treated, NoIssue };

namespace AlertStates {
// "open", "checked", "treated", "no-issue".
QString name(AlertState state);
std::optional<AlertState> fromName(const QString& name);
QString caption(AlertState state);
} // namespace AlertStates

struct AlertRow {
    std::int64_t id = 0; // the alert's identity: kept while new data evaluate it again
    std::int64_t animalId = 0;
    QString animal;
    QString earTag;
    AlertKind kind = AlertKind::Fever;
    std::int64_t startUtc = 0;  // "since"
    std::int64_t endUtc = 0;    // the last reading that met the condition
    std::int64_t raisedUtc = 0; // when the rule was met (in the data's time)
    bool ongoing = false;       // "still going": the condition holds at the animal's newest data
    double peak = 0; // fevers: °C; heat: activity ratio; calving: fall in °C; not heard: hours;
                     // implant unheard: share of a day
    std::int64_t peakUtc = 0;
    std::optional<double> baseline;
    std::optional<double> threshold;
    std::optional<double> extra; // heat: head-position changes ratio at the peak
    AlertState state = AlertState::Open;
    QString note;
    QString markedBy;
    std::optional<std::int64_t> markedUtc;
    std::int64_t foundUtc = 0;   // when an import first stored it (the PC's clock)
    std::int64_t updatedUtc = 0; // when new data last changed it

    // The peak with its unit, as the worklist shows it ("40.2 °C", "×3.1").
    [[nodiscard]] QString peakText() const;
};

// Which alerts to list.
struct AlertQuery {
    std::optional<std::int64_t> sinceUtc; // alerts still going at or after this moment
    std::vector<AlertKind> kinds;         // empty: all
    bool unmarkedOnly = false;            // only alerts no one marked yet
    std::optional<std::int64_t> animalId;
};

// Everything needed to draw one alert on the animal's timeline: the span
// shown, the quantity the rule compares (temperature with the drinks left
// out, or activity per record over the rolling window) with its baseline and
// threshold, and the drinking spans in view.
struct AlertExplanation {
    AlertRow alert;
    std::int64_t fromUtc = 0; // the span worth showing around the alert
    std::int64_t toUtc = 0;
    AlertTrace trace;
    std::vector<DrinkSpan> drinks;
    QString rule; // the rule and its parameters, in words
};

// Drinking bouts of one animal on one local day.
struct DrinkingDay {
    std::int64_t day = 0;
    int bouts = 0;
};

namespace AlertUrgency {
// The worklist's order: unmarked before marked, still going before ended,
// then the kind (fevers and calvings, heat, the devices), then the size
// against the rule's limit, the newest first.
bool before(const AlertRow& a, const AlertRow& b);
void sort(std::vector<AlertRow>& rows);
} // namespace AlertUrgency
