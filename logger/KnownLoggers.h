#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class DataFolders;
class LoggerStatus;

// The loggers this program has read before, cable or base station, each with
// the implant it was paired with when it was last read, and the implant last
// picked to reach a logger through the base station. A logger is reached
// through the base station by its implant's ID, while the base station
// reports loggers by their own ID: this list links the two.
//
// Kept in "KnownLoggers.ini" in the data folder, beside what was read, so
// that the program and the command-line tool share it. It is a convenience:
// a list that cannot be read is empty, and one that cannot be written is
// not kept: record() and setLastPickedImplant() say so, and failureNote() is
// what the user is told then, beside what was read (which is not affected).
class KnownLoggers {
public:
    static constexpr auto FileName = "KnownLoggers.ini";

    struct Pair {
        int loggerId = 0;
        int implantId = 0;
        QDateTime lastRead; // local time
    };

    explicit KnownLoggers(const DataFolders& folders);

    // The logger of `status` was read at `when`, paired with its implant.
    // False when the file could not be written.
    [[nodiscard]] bool record(const LoggerStatus& status, const QDateTime& when) const;
    // Every logger read so far, by logger ID.
    [[nodiscard]] std::vector<Pair> pairs() const;

    // The implant ID last picked in "Pick Implant ID:".
    [[nodiscard]] std::optional<int> lastPickedImplant() const;
    [[nodiscard]] bool setLastPickedImplant(int implantId) const;

    // The note shown (in the dialog, or on the error stream) when the file
    // could not be written.
    [[nodiscard]] QString failureNote() const;

    [[nodiscard]] QString path() const { return m_path; }

private:
    QString m_path;
};
