#include "logger/LiveLog.h"

#include "link/Exchange.h"
#include "link/Pump.h"
#include "link/UserPrompts.h"
#include "logger/TextLog.h"

#include <QCoreApplication>

LiveLog::LiveLog(const DeviceContext& context, Exchange& exchange)
    : m_context(context), m_exchange(exchange)
{}

LiveLog::Outcome LiveLog::run(const Steps& steps, const std::function<bool()>& stopRequested)
{
    Outcome outcome;
    steps.switchStream(true);
    if (steps.listStartAtOnce)
        steps.appendLine(steps.startLine);
    steps.showRunning();

    const bool withFile = !steps.logName.isEmpty();
    TextLog log;
    if (withFile && !log.open(m_context.folders, steps.logName, steps.devicePart,
                              m_context.pump.currentDateTime())) {
        // Without a file the run would show lines nobody can keep: switch
        // the device back and say so.
        m_context.prompts.showMessage(
            QCoreApplication::translate("LiveLog", "Error: Can not create Log-file!"));
        if (steps.switchOffAtOnce)
            steps.switchOffAtOnce();
        else
            steps.switchStream(false);
        if (steps.listStartAtOnce && !steps.stopLine.isEmpty())
            steps.appendLine(steps.stopLine);
        steps.showFileNotMade();
        return outcome;
    }
    outcome.fileMade = true;
    if (withFile) {
        outcome.logPath = log.path();
        steps.logOpened(log.path());
    }

    bool logged = true;
    if (withFile) {
        for (const QString& line : steps.headerLines)
            logged = logged && log.writeLine(line);
        logged = logged && log.writeLine(steps.startLine);
    }
    if (!steps.listStartAtOnce)
        steps.appendLine(steps.startLine);

    if (logged) {
        if (steps.discardAfterStart > 0)
            m_exchange.read(steps.discardAfterStart);
        while (logged && !stopRequested()) {
            m_exchange.pumpWait(steps.pollWaitMs);
            // A stop click (or its failed identify) inside the wait comes first.
            if (stopRequested())
                break;
            if (m_exchange.linkLost()) {
                outcome.linkLost = true;
                steps.linkLost();
                break;
            }
            for (const QString& line : steps.poll()) {
                // A line the disk does not take ends the run, as a log that
                // cannot be made does: the list shows only what is kept.
                if (withFile && !(logged = log.writeLine(line)))
                    break;
                steps.appendLine(line);
            }
        }
    }

    if (!m_exchange.linkLost())
        steps.switchStream(false);
    if (!steps.stopLine.isEmpty()) {
        steps.appendLine(steps.stopLine);
        if (withFile)
            logged = logged && log.writeLine(steps.stopLine);
    }
    steps.showStopped();
    log.close();
    if (!logged) {
        if (!log.kept())
            outcome.logPath.clear();
        m_context.prompts.showMessage(log.failureMessage());
    }
    outcome.complete = logged;
    return outcome;
}
