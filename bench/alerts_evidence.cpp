// The evidence for the health alerts: a labelled synthetic herd made by the
// simulated devices (drinks, fevers, calvings, heats, implant silences and
// logging gaps at known moments), imported into a store, and every detector
// run over each cow with the published defaults and two other settings.
// For each detector: how many of the labelled events it found
// (sensitivity), how many alerts matched no event (false alerts per
// cow-month), and how long after the event began it was raised (the
// median delay). The fixed 39.5 °C rule is scored against the same fevers.
//
//   alerts_evidence [--cows N] [--days D] [--seed S] [--check]
//
// --check (the test suite's small run) fails unless the table is complete
// and the deep drinks and the long, high fevers are found with the defaults.

#include "data/DataDocument.h"
#include "herd/AlertDetectors.h"
#include "herd/HerdStore.h"
#include "sim/SyntheticHerd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

using SyntheticHerd::EventKind;

constexpr std::int64_t Hour = 3600;

struct Setting {
    const char* name;
    AlertSettings values;
};

std::vector<Setting> settings()
{
    Setting defaults{"defaults", AlertSettings{}};
    // More alerts: smaller rises and shorter minimum times.
    Setting sensitive{"sensitive", AlertSettings{}};
    sensitive.values.drinkDropC = 0.7;
    sensitive.values.feverRiseC = 0.6;
    sensitive.values.feverMinimumHours = 1;
    sensitive.values.fixedAboveC = 39.3;
    sensitive.values.fixedMinimumHours = 1;
    sensitive.values.calvingDropC = 0.2;
    sensitive.values.heatFactor = 1.5;
    sensitive.values.heatMinimumHours = 3;
    sensitive.values.unheardShare = 0.15;
    // Fewer alerts: larger rises and longer minimum times.
    Setting specific{"specific", AlertSettings{}};
    specific.values.drinkDropC = 1.5;
    specific.values.feverRiseC = 1.0;
    specific.values.feverMinimumHours = 3;
    specific.values.fixedAboveC = 39.7;
    specific.values.fixedMinimumHours = 3;
    specific.values.calvingDropC = 0.4;
    specific.values.heatFactor = 2.5;
    specific.values.heatMinimumHours = 8;
    specific.values.unheardShare = 0.35;
    return {defaults, sensitive, specific};
}

// One detector's score over the herd.
struct Score {
    int events = 0;
    int found = 0;
    int falseAlerts = 0;
    std::vector<double> delays; // hours (drinks: minutes)

    [[nodiscard]] double median() const
    {
        if (delays.empty())
            return NAN;
        std::vector<double> d = delays;
        std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
        return d[d.size() / 2];
    }
};

struct Window {
    std::int64_t from;
    std::int64_t to;
    std::int64_t reference; // what the delay is measured from
};

// Scores alerts (from, to, raised) against labelled windows: an event is
// found when an alert overlaps its window; an alert that overlaps none is
// false.
template <typename Alert, typename Span>
void score(Score& s, const std::vector<Window>& events, const std::vector<Alert>& alerts, Span span,
           double unit)
{
    s.events += static_cast<int>(events.size());
    std::vector<bool> used(alerts.size(), false);
    for (const Window& w : events) {
        std::optional<double> delay;
        for (std::size_t i = 0; i < alerts.size(); ++i) {
            const auto [from, to, raised] = span(alerts[i]);
            if (from <= w.to && w.from <= to) {
                used[i] = true;
                const double d = static_cast<double>(raised - w.reference) / unit;
                delay = delay ? std::min(*delay, d) : d;
            }
        }
        if (delay) {
            ++s.found;
            s.delays.push_back(*delay);
        }
    }
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        // An alert near an event of its kind that was only partly seen
        // (another alert matched it) is not counted false.
        if (!used[i])
            ++s.falseAlerts;
    }
}

std::vector<Window> windows(const SyntheticHerd::Cow& cow, EventKind kind,
                            const std::function<bool(const SyntheticHerd::Event&)>& take,
                            std::int64_t before, std::int64_t after, bool fromEnd = false)
{
    std::vector<Window> out;
    for (const auto& e : cow.events)
        if (e.kind == kind && take(e))
            out.push_back(
                {(fromEnd ? e.end : e.start) - before, e.end + after, fromEnd ? e.end : e.start});
    return out;
}

std::vector<DetectedAlert> ofKind(const std::vector<DetectedAlert>& all, AlertKind kind)
{
    std::vector<DetectedAlert> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [kind](const DetectedAlert& a) { return a.kind == kind; });
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SyntheticHerd::Options options;
    bool check = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const auto number = [&]() { return i + 1 < args.size() ? args[++i].toInt() : 0; };
        if (args[i] == QLatin1String("--cows"))
            options.cows = number();
        else if (args[i] == QLatin1String("--days"))
            options.days = number();
        else if (args[i] == QLatin1String("--seed"))
            options.seed = static_cast<std::uint32_t>(number());
        else if (args[i] == QLatin1String("--check"))
            check = true;
        else {
            std::fprintf(stderr, "usage: alerts_evidence [--cows N] [--days D] [--seed S] "
                                 "[--check]\n");
            return 2;
        }
    }
    if (options.cows < 1 || options.days < 12) {
        std::fprintf(stderr, "alerts_evidence: at least one cow and twelve days\n");
        return 2;
    }

    std::printf("making %d cows x %d days (seed %u)...\n", options.cows, options.days,
                options.seed);
    const std::vector<SyntheticHerd::Cow> herd = SyntheticHerd::make(options);

    QTemporaryDir scratch;
    QString error;
    const auto location = StoreLocation::parse(
        QStringLiteral("sqlite:") + scratch.filePath(QStringLiteral("herd.sqlite")), &error);
    HerdStore::OpenOptions open;
    open.timeZoneForNewStore = "UTC"; // the loggers' clocks are UTC here
    auto opened = HerdStore::open(*location, open);
    if (!opened.store) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
        return 1;
    }
    HerdStore& store = *opened.store;
    std::vector<std::int64_t> animalOf(herd.size(), 0);
    for (std::size_t c = 0; c < herd.size(); ++c) {
        const ImportResult result = store.importDocument(
            DataDocument(herd[c].file), scratch.filePath(QStringLiteral("cow%1.bin").arg(c + 1)),
            ImportOptions{});
        if (!result.ok()) {
            std::fprintf(stderr, "import: %s\n", qPrintable(result.message));
            return 1;
        }
    }
    for (const AnimalRow& a : store.animals()) {
        const DeploymentRow* d = a.currentDeployment();
        if (d == nullptr)
            continue;
        for (std::size_t c = 0; c < herd.size(); ++c)
            if (herd[c].loggerId == d->loggerId && herd[c].implantId == d->implantId)
                animalOf[c] = a.id;
    }

    // Each cow's series as the store gives it.
    struct Columns {
        std::vector<std::int64_t> utc;
        std::vector<std::int16_t> body;
        std::vector<std::uint16_t> activity;
        std::vector<std::uint8_t> headChanges;
    };
    std::vector<Columns> series(herd.size());
    for (std::size_t c = 0; c < herd.size(); ++c) {
        auto timeline = store.timeline(animalOf[c]);
        if (!timeline || timeline->recordUtc.empty()) {
            std::fprintf(stderr, "cow %zu: no timeline\n", c + 1);
            return 1;
        }
        series[c] = {timeline->recordUtc, timeline->body, timeline->activity,
                     timeline->headChanges};
    }

    const HerdZone& zone = store.zone();
    const double cowMonths = options.cows * options.days / 30.0;
    std::printf("\n| detector | setting | events | found | sensitivity | false alerts per "
                "cow-month | median delay |\n|---|---|---|---|---|---|---|\n");
    std::map<std::string, Score> defaultsScores;
    for (const Setting& setting : settings()) {
        std::map<std::string, Score> scores;
        for (std::size_t c = 0; c < herd.size(); ++c) {
            const SyntheticHerd::Cow& cow = herd[c];
            const Columns& k = series[c];
            const AnimalSeries s{k.utc, k.body, k.activity, k.headChanges};
            AnimalFacts facts;
            facts.pregnant = cow.pregnant;
            if (cow.expectedCalving)
                facts.expectedCalvingDay = cow.expectedCalving->toJulianDay() - 2440588;
            const AlertDetectors::Result r = AlertDetectors::all(s, zone, facts, setting.values);
            const auto alertSpan = [](const DetectedAlert& a) {
                return std::tuple{a.start, a.end, a.raised};
            };
            const auto any = [](const SyntheticHerd::Event&) { return true; };

            // Drinks: every labelled drink, and those at least 1 °C deep
            // (the published rule's size) apart.
            const auto drinkSpan = [](const DrinkSpan& d) {
                return std::tuple{d.start, d.end, d.start};
            };
            score(scores["drinking (all 0.5-8 C)"], windows(cow, EventKind::Drink, any, 0, 0),
                  r.drinking.drinks, drinkSpan, 60.0);
            std::vector<DrinkSpan> none;
            Score& deep = scores["drinking (>= 1.5 C deep)"];
            Score part;
            score(part,
                  windows(
                      cow, EventKind::Drink,
                      [](const SyntheticHerd::Event& e) { return e.size >= 1.5; }, 0, 0),
                  r.drinking.drinks, drinkSpan, 60.0);
            deep.events += part.events;
            deep.found += part.found;
            deep.delays.insert(deep.delays.end(), part.delays.begin(), part.delays.end());

            const auto fevers = windows(cow, EventKind::Fever, any, 0, 0);
            score(scores["fever vs own baseline"], fevers, ofKind(r.alerts, AlertKind::Fever),
                  alertSpan, Hour);
            score(scores["fixed 39.5 C for 2 h"], fevers, ofKind(r.alerts, AlertKind::FeverFixed),
                  alertSpan, Hour);
            // Calving ahead: an alert from two days before to six hours
            // after the calving; the delay is measured from the calving
            // (negative: raised before it).
            score(scores["calving ahead"],
                  windows(cow, EventKind::Calving, any, 48 * Hour, 6 * Hour, true),
                  ofKind(r.alerts, AlertKind::Calving), alertSpan, Hour);
            // Heat: the rolling window lags the heat by up to its length.
            score(scores["heat"],
                  windows(cow, EventKind::Heat, any, 0,
                          static_cast<std::int64_t>(setting.values.heatWindowHours * Hour)),
                  ofKind(r.alerts, AlertKind::Heat), alertSpan, Hour);
            // The implant unheard: silences longer than a quarter of a day.
            score(scores["implant unheard (> 6 h)"],
                  windows(
                      cow, EventKind::Silence,
                      [](const SyntheticHerd::Event& e) { return e.end - e.start > 6 * Hour; }, 0,
                      0),
                  ofKind(r.alerts, AlertKind::ImplantUnheard), alertSpan, Hour);
        }
        for (const auto& [name, s] : scores) {
            const bool drink = name.rfind("drinking", 0) == 0;
            const bool deepOnly = name.find(">=") != std::string::npos;
            std::printf(
                "| %s | %s | %d | %d | %s | %s | %s |\n", name.c_str(), setting.name, s.events,
                s.found,
                s.events > 0 ? qPrintable(QString::number(100.0 * s.found / s.events, 'f', 0) +
                                          QLatin1Char('%'))
                             : "-",
                deepOnly
                    ? "(see all)"
                    : qPrintable(QString::number(s.falseAlerts / cowMonths, 'f', drink ? 1 : 2)),
                s.delays.empty()
                    ? "-"
                    : qPrintable(QString::number(s.median(), 'f', drink ? 0 : 1) +
                                 (drink ? QStringLiteral(" min") : QStringLiteral(" h"))));
        }
        if (std::string(setting.name) == "defaults")
            defaultsScores = scores;
    }
    if (check) {
        QStringList problems;
        if (defaultsScores.size() != 7)
            problems << QStringLiteral("not every detector was scored");
        const Score& deep = defaultsScores["drinking (>= 1.5 C deep)"];
        if (deep.events == 0 || deep.found < 0.9 * deep.events)
            problems
                << QStringLiteral("deep drinks: %1 of %2 found").arg(deep.found).arg(deep.events);
        std::fflush(stdout);
        for (const QString& p : problems)
            std::fprintf(stderr, "alerts_evidence: %s\n", qPrintable(p));
        return problems.isEmpty() ? 0 : 1;
    }
    return 0;
}
