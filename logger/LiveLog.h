#pragma once

#include "link/DeviceContext.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class Exchange;

// The one loop of every live log: the loggers a base station hears, implant
// surveillance, a logger's surveillance and its calibration log. The device's
// stream is switched on, the log file made (header lines, "Start Log:"), what
// arrives looked at after every short wait and listed and logged line by line
// until the user stops it, the port goes away or the disk takes no more; then
// the stream is switched off (unless the port is gone), "Stop Log:" ends the
// file, and a file that could not keep every line says so.
//
// What differs between the logs - the commands, the waits, the lines, the
// file's name and header, and what the window shows at each step - is data:
// the Steps below. What each log does before and after (identifying the
// device, refusing a start) stays with its procedure.
class LiveLog {
public:
    struct Steps {
        // The device: its stream on, and off after the run (with the waits
        // and the answer each command has).
        std::function<void(bool on)> switchStream;
        // Off after a log file that could not be made; empty: switchStream.
        std::function<void()> switchOffAtOnce;
        // Bytes read away once the log is open, before the first look.
        std::size_t discardAfterStart = 0;
        // The wait before each look at the port.
        std::uint32_t pollWaitMs = 1;
        // One look at the port: the lines of what arrived.
        std::function<QStringList()> poll;

        // The file, "<logName>_<devicePart><time>.txt"; no file when the log
        // name is empty (the list alone).
        QString logName;
        QString devicePart;
        // Written before the start line (not listed).
        QStringList headerLines;
        QString startLine = QStringLiteral("Start Log:");
        // Empty: the run ends without a line.
        QString stopLine = QStringLiteral("Stop Log:");
        // The list shows the start line as soon as the stream is on, before
        // the file is made, and the stop line after a file that could not
        // be made; otherwise the start line comes once the file is open.
        bool listStartAtOnce = false;

        // The window.
        std::function<void(const QString& line)> appendLine = [](const QString&) {};
        // The stream is on: the run's caption, the animation, controls off.
        std::function<void()> showRunning = [] {};
        // The file could not be made: the idle form again.
        std::function<void()> showFileNotMade = [] {};
        // The stream is off and the stop line listed.
        std::function<void()> showStopped = [] {};
        // The file is open at this path.
        std::function<void(const QString& path)> logOpened = [](const QString&) {};
        // The port went away: said at once, before the wind-down.
        std::function<void()> linkLost = [] {};
    };

    struct Outcome {
        bool fileMade = false;
        // Every line listed is in the file, "Stop Log:" included.
        bool complete = false;
        bool linkLost = false;
        // The file, when it was made and keeps at least one line.
        QString logPath;
    };

    LiveLog(const DeviceContext& context, Exchange& exchange);

    // Runs the log until `stopRequested` says so (it is asked after every
    // wait, in which the stopping click runs).
    Outcome run(const Steps& steps, const std::function<bool()>& stopRequested);

private:
    const DeviceContext& m_context;
    Exchange& m_exchange;
};
