#include "sim/SyntheticHerd.h"

#include "sim/LoggerStreamGenerator.h"
#include "sim/SimulatedLogger.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

std::uint8_t bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}

// The data file of a download of `memory`: the status block, then the
// memory.
QByteArray dataFile(const std::vector<std::uint8_t>& memory, int logger, int implant,
                    const QDateTime& start)
{
    SimulatedLogger::StatusBlock header = SimulatedLogger::typicalStatus();
    const auto n = static_cast<std::uint32_t>(memory.size());
    for (std::size_t i = 0; i < 4; ++i)
        header[20 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    header[46] = static_cast<std::uint8_t>(implant);
    header[47] = static_cast<std::uint8_t>(logger);
    header[48] = 4; // one record a minute
    const int fields[6] = {start.time().second(), start.time().minute(),
                           start.time().hour(),   start.date().day(),
                           start.date().month(),  start.date().year() - 2000};
    for (std::size_t i = 0; i < 6; ++i) {
        header[53 + i] = bcd(fields[i]);
        header[25 + i] = bcd(fields[i]);
    }
    QByteArray bytes(reinterpret_cast<const char*>(header.data()),
                     static_cast<qsizetype>(header.size()));
    bytes.append(reinterpret_cast<const char*>(memory.data()),
                 static_cast<qsizetype>(memory.size()));
    return bytes;
}

class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    double uniform(double from, double to)
    {
        return std::uniform_real_distribution<double>(from, to)(m_engine);
    }
    int integer(int from, int to) { return std::uniform_int_distribution<int>(from, to)(m_engine); }
    bool chance(double p) { return uniform(0, 1) < p; }

private:
    std::mt19937 m_engine;
};

bool overlaps(const std::vector<SyntheticHerd::Event>& events, SyntheticHerd::EventKind kind,
              std::int64_t from, std::int64_t to)
{
    return std::any_of(events.begin(), events.end(), [&](const SyntheticHerd::Event& e) {
        return e.kind == kind && e.start < to && from < e.end;
    });
}

} // namespace

std::vector<SyntheticHerd::Cow> SyntheticHerd::make(const Options& options)
{
    using K = EventKind;
    constexpr std::int64_t Hour = 3600;
    constexpr std::int64_t Day = 86400;
    std::vector<Cow> herd;
    Dice dice(options.seed);
    const std::int64_t begin = options.start.toSecsSinceEpoch();
    const std::int64_t finish = begin + options.days * Day;
    const auto at = [](std::int64_t t) {
        return QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc());
    };
    for (int c = 0; c < options.cows; ++c) {
        Cow cow;
        cow.loggerId = 1 + c;
        cow.implantId = 101 + c;
        cow.loggingStart = options.start;
        std::vector<Event>& events = cow.events;

        // A quarter of the cows calve within the period; a few more are due
        // just after it. Their expected calving is known to within a week.
        const double role = dice.uniform(0, 1);
        if (role < 0.25 && options.days >= 16) {
            const std::int64_t calving =
                begin + dice.integer(12, options.days - 2) * Day + dice.integer(0, 23) * Hour;
            events.push_back({K::Calving, calving - Day, calving, dice.uniform(0.3, 0.6)});
            cow.pregnant = true;
            cow.expectedCalving =
                QDateTime::fromSecsSinceEpoch(calving + dice.integer(-7, 7) * Day, QTimeZone::utc())
                    .date();
        } else if (role < 0.35) {
            cow.pregnant = true;
            cow.expectedCalving =
                QDateTime::fromSecsSinceEpoch(finish + dice.integer(0, 10) * Day, QTimeZone::utc())
                    .date();
        } else {
            // Heats every 21 days or so in the cows not in calf.
            std::int64_t heat = begin + dice.integer(1, 21) * Day + dice.integer(0, 23) * Hour;
            while (heat < finish - Day) {
                const auto hours = static_cast<std::int64_t>(dice.uniform(8, 20) * Hour);
                events.push_back({K::Heat, heat, heat + hours, dice.uniform(2, 4)});
                heat += dice.integer(19, 23) * Day + dice.integer(-6, 6) * Hour;
            }
        }
        // Fevers: none, one or two per cow over three months, at least ten
        // days in (a cow's own baseline needs the days before).
        const int fevers = options.days >= 20 ? dice.integer(0, 2) : 0;
        for (int f = 0; f < fevers; ++f) {
            const std::int64_t start =
                begin + dice.integer(10, options.days - 4) * Day + dice.integer(0, 23) * Hour;
            const auto hours = static_cast<std::int64_t>(dice.uniform(6, 72) * Hour);
            // The rise takes two hours and the fall three.
            const std::int64_t end = start + hours + 5 * Hour;
            if (end > finish || overlaps(events, K::Fever, start - 3 * Day, end + 3 * Day) ||
                overlaps(events, K::Calving, start - 2 * Day, end + Day))
                continue;
            events.push_back({K::Fever, start, end, dice.uniform(1.0, 2.0)});
        }
        // Implant silences of one to eight hours and logging gaps of two to
        // twenty hours, now and then.
        for (int s = dice.integer(0, 2); s > 0; --s) {
            const std::int64_t start =
                begin + dice.integer(1, options.days - 1) * Day + dice.integer(0, 23) * Hour;
            events.push_back({K::Silence, start,
                              start + static_cast<std::int64_t>(dice.uniform(1, 8) * Hour), 0});
        }
        if (dice.chance(0.3)) {
            const std::int64_t start =
                begin + dice.integer(1, options.days - 1) * Day + dice.integer(0, 23) * Hour;
            events.push_back(
                {K::Gap, start, start + static_cast<std::int64_t>(dice.uniform(2, 20) * Hour), 0});
        }
        // Drinks: 5 to 15 a day between five in the morning and ten at
        // night, 0.5 to 8 °C deep, most of them shallow.
        for (int d = 0; d < options.days; ++d) {
            const int drinks = dice.integer(5, 15);
            for (int k = 0; k < drinks; ++k) {
                const std::int64_t t = begin + d * Day + 5 * Hour +
                                       static_cast<std::int64_t>(dice.uniform(0, 17) * Hour);
                const double u = dice.uniform(0, 1);
                events.push_back({K::Drink, t, t + 100 * 60, 0.5 + 7.5 * u * u});
            }
        }
        std::sort(events.begin(), events.end(),
                  [](const Event& a, const Event& b) { return a.start < b.start; });

        LoggerStreamGenerator generator(options.start, 4, options.seed * 7919U + 17U * c);
        for (const Event& e : events) {
            const double hours = static_cast<double>(e.end - e.start) / 3600.0;
            switch (e.kind) {
            case K::Drink:
                generator.addDrink(at(e.start), e.size);
                break;
            case K::Fever:
                generator.addFever(at(e.start), hours - 5, e.size);
                break;
            case K::Calving:
                generator.addCalving(at(e.end), e.size);
                break;
            case K::Heat:
                generator.addHeat(at(e.start), hours, e.size);
                break;
            case K::Silence:
                generator.addSilence(at(e.start), hours);
                break;
            case K::Gap:
                generator.addGap(at(e.start), hours);
                break;
            }
        }
        // An hour's worth at a time until the period is over.
        std::vector<std::uint8_t> memory;
        while (generator.now().toSecsSinceEpoch() < finish) {
            const std::vector<std::uint8_t> hour = generator.generate(60 * 19);
            memory.insert(memory.end(), hour.begin(), hour.end());
        }
        cow.file = dataFile(memory, cow.loggerId, cow.implantId, options.start);
        herd.push_back(std::move(cow));
    }
    return herd;
}
