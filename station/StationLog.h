#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>

class QDateTime;

// The station's log: one line per visit and per thing worth knowing, each
// with the local time. Into a text file that is rotated when it grows past
// its size (station.log, station.log.1, ... the oldest dropped), or onto
// the standard error stream, where journald takes it when the station runs
// as a service (then with the journal's priority prefix and without the
// time, which the journal adds).
//
// A line that cannot be written never stops the station: it goes to the
// standard error stream instead, with the reason, said once.
class StationLog {
public:
    enum class Level { Info, Warning, Error };

    // `path` empty: the standard error stream. `clock` gives the time of
    // each line (the station's pump).
    StationLog(QString path, std::int64_t maxBytes, int keep, std::function<QDateTime()> clock,
               std::FILE* err = stderr);

    void info(const QString& text) { write(Level::Info, text); }
    void warning(const QString& text) { write(Level::Warning, text); }
    void error(const QString& text) { write(Level::Error, text); }
    void write(Level level, const QString& text);

    [[nodiscard]] QString path() const { return m_path; }
    // Whether the last line reached its file.
    [[nodiscard]] bool lastWriteOk() const { return m_lastOk; }

private:
    void rotate();
    void toStream(Level level, const QString& text);

    QString m_path;
    std::int64_t m_maxBytes;
    int m_keep;
    std::function<QDateTime()> m_clock;
    std::FILE* m_err;
    bool m_journal = false;
    bool m_lastOk = true;
    bool m_failureSaid = false;
};
