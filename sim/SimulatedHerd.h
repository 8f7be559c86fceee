#pragma once

#include <QDateTime>

#include <cstdint>
#include <utility>
#include <vector>

class SimulatedBaseStation;

// A herd around one base station: loggers with their implants whose
// memories grow at their logging interval, each in the radio's reach on a
// schedule of its own (a few visits a day to the trough or the parlour, of 2
// to 20 minutes), radio drop-outs, and one logger erased and started again
// halfway. It drives the base station's reach and brings each logger's
// memory up to the time it is asked for, and it tells the tests what each
// logger had recorded at any moment.
//
// World time runs `speed` times as fast as device time (harvane-devsim runs
// a day in minutes); device time 0 is `start`.
class SimulatedHerd {
public:
    struct Settings {
        int loggers = 40;
        int days = 7;
        std::uint32_t seed = 1;
        QDateTime start = QDateTime(QDate(2024, 3, 3), QTime(9, 5, 7));
        double speed = 1.0;
        // Days of data each logger holds already at the start.
        double backlogDays = 1.0;
        int visitsPerDayMin = 2;
        int visitsPerDayMax = 5;
        int visitMinutesMin = 2;
        int visitMinutesMax = 20;
        int dropPerMille = 10;
        // Every logger's interval in 15 s steps; 0: a mix of 30 s, 1 min and 2 min.
        int intervalSteps = 0;
        // The logger (by index) erased and started again at that day; -1: none.
        int erasedLogger = 1;
        double eraseAtDay = 3.5;
        // Every logger in reach all the time (tests of other things).
        bool alwaysInRange = false;
    };

    struct Session {
        QDateTime loggingStart;
        std::int64_t startWorld = 0; // seconds since the epoch, world time
        int intervalSeconds = 60;
        std::vector<std::uint8_t> memory; // everything it will have recorded by the end
        std::vector<std::size_t> recordEnds;
        // Bytes recorded by world time `world`.
        [[nodiscard]] std::size_t bytesAt(std::int64_t world) const;
    };
    struct Logger {
        int loggerId = 0;
        int implantId = 0;
        std::vector<Session> sessions; // the second after the erase
        std::int64_t eraseWorld = INT64_MAX;
        std::vector<std::pair<std::int64_t, std::int64_t>> visitsUs; // [from, to) device time
        [[nodiscard]] const Session& sessionAt(std::int64_t world) const;
    };

    SimulatedHerd(SimulatedBaseStation& base, Settings settings);

    [[nodiscard]] const Settings& settings() const { return m_settings; }
    [[nodiscard]] const std::vector<Logger>& loggers() const { return m_loggers; }
    [[nodiscard]] std::int64_t worldAt(std::int64_t us) const;
    [[nodiscard]] std::int64_t deviceUsAt(std::int64_t world) const;
    [[nodiscard]] std::int64_t endUs() const;
    [[nodiscard]] bool inRange(std::size_t index, std::int64_t us) const;

private:
    void update(std::size_t index, std::int64_t us);

    SimulatedBaseStation& m_base;
    Settings m_settings;
    std::int64_t m_startWorld = 0;
    std::vector<Logger> m_loggers;
    std::vector<std::size_t> m_shownBytes; // memory length each logger has now
    std::vector<int> m_shownSession;
};
