#pragma once

#include <QDateTime>

#include <cstdint>
#include <vector>

// Makes a logger memory that looks like a real one: a timestamp now and
// then, a record every interval (a cow's body temperature around 38.5 °C
// with a daily swing, the collar's around the air temperature, activity,
// head movements), heart-rate groups between records, and the odd record
// in which the implant was not heard. Fevers, heats, drinking and implant
// outages can be added.
class LoggerStreamGenerator {
public:
    LoggerStreamGenerator(QDateTime start, int intervalSteps, std::uint32_t seed = 1);

    // Appends records (and what goes with them) until at least `bytes` bytes.
    // `recordEnds`, when given, gets where each record's group (the record,
    // the timestamp before it if any, the heart-rate values after it) ends:
    // a logger has written up to recordEnds[i] once record i is due.
    std::vector<std::uint8_t> generate(std::size_t bytes,
                                       std::vector<std::size_t>* recordEnds = nullptr);
    // The time of the last record made.
    [[nodiscard]] const QDateTime& now() const { return m_time; }

    // What can happen to the cow, for lifelike pictures. Nothing happens
    // unless asked, so the stream stays the same for a given seed.
    // A fever: the temperature climbs by `riseCelsius` over two hours, stays
    // up for `hours` and falls back over three; the heart beats faster and the
    // cow moves less.
    void addFever(const QDateTime& start, double hours, double riseCelsius);
    // A heat: a day of restless walking and a slightly raised temperature.
    void addHeat(const QDateTime& start);
    // The implant goes unheard for a while: records without body temperature.
    void addSilence(const QDateTime& start, double hours);
    // Drinking: the rumen cools by a few degrees after each drink (five or so
    // a day) and warms up again within the hour.
    void setDrinking(bool on) { m_drinking = on; }

    // Events at chosen moments and of chosen sizes, for a herd whose every
    // event is known (the alerts' evidence). Times are the logger's.
    // One drink: the rumen falls by `depthCelsius` within a few minutes and
    // warms up again with a time constant of about 20 minutes.
    void addDrink(const QDateTime& at, double depthCelsius);
    // A heat whose activity is `factor` times the usual for `hours`, with
    // the temperature slightly raised.
    void addHeat(const QDateTime& start, double hours, double factor);
    // A calving at `at`: the temperature falls by `dropCelsius` over the day
    // before and comes back over the half day after.
    void addCalving(const QDateTime& at, double dropCelsius);
    // The logger records nothing for `hours` (its memory went on later with
    // a timestamp).
    void addGap(const QDateTime& start, double hours);

private:
    struct Span {
        std::int64_t start; // seconds since the epoch, local time
        double hours;
        double size;
    };
    int noise(int range);
    double eventNoise();
    double bodyChange(const QDateTime& time);
    double feverAt(std::int64_t t) const;
    void timestamp(std::vector<std::uint8_t>& out, const QDateTime& time);
    void record(std::vector<std::uint8_t>& out, const QDateTime& time);

    QDateTime m_time;
    int m_intervalSeconds;
    std::uint32_t m_state;
    std::uint32_t m_eventState = 12345;
    std::vector<Span> m_fevers;
    std::vector<Span> m_heats;
    std::vector<Span> m_silences;
    std::vector<Span> m_drinks;      // size: depth
    std::vector<Span> m_factorHeats; // size: activity factor
    std::vector<Span> m_calvings;    // size: drop
    std::vector<Span> m_gaps;
    std::size_t m_firstDrink = 0; // the first drink that may still cool
    [[nodiscard]] bool hasEvents() const;
    [[nodiscard]] static bool within(const Span& s, std::int64_t t)
    {
        return t >= s.start && t < s.start + static_cast<std::int64_t>(s.hours * 3600);
    }
    double drinksAt(std::int64_t t);
    double calvingAt(std::int64_t t) const;
    bool m_drinking = false;
    double m_drinkCooling = 0; // °C below normal from the last drinks
};
