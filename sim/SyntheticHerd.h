#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <vector>

// A herd whose every event is known: each cow's logger memory made by the
// simulated devices' generator (the daily rhythm, noise, the odd record the
// implant was not heard), with drinks, fevers, calvings, heats, implant
// silences and logging gaps placed at random and listed. What the health
// alerts find in it is scored against the list.
namespace SyntheticHerd {

enum class EventKind { Drink, Fever, Calving, Heat, Silence, Gap };

struct Event {
    EventKind kind = EventKind::Drink;
    std::int64_t start = 0; // seconds since 1970 by the logger's clock
    std::int64_t end = 0;   // calving: the moment of calving (start: a day before)
    double size = 0;        // drink: depth °C; fever: rise °C; calving: drop °C; heat: factor
};

struct Cow {
    int loggerId = 0;
    int implantId = 0;
    QDateTime loggingStart; // the logger's clock
    bool pregnant = false;
    std::optional<QDate> expectedCalving;
    std::vector<Event> events; // by start
    QByteArray file;           // the data file of a download of the whole memory
};

struct Options {
    int cows = 40;
    int days = 90;
    std::uint32_t seed = 2024;
    QDateTime start{QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()}; // the loggers' clocks
};

// The herd: the same for the same options.
std::vector<Cow> make(const Options& options);

} // namespace SyntheticHerd
