#include "station/StationAlerts.h"

#include "link/Pump.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

QJsonObject StationAlert::toJson() const
{
    QJsonObject object = details;
    object.insert(QStringLiteral("kind"), kind);
    object.insert(QStringLiteral("animal"), animal);
    if (loggerId >= 0)
        object.insert(QStringLiteral("logger_id"), loggerId);
    if (implantId >= 0)
        object.insert(QStringLiteral("implant_id"), implantId);
    if (!since.isEmpty())
        object.insert(QStringLiteral("since"), since);
    object.insert(QStringLiteral("text"), text);
    return object;
}

StationAlert StationAlert::fromJson(const QJsonObject& object)
{
    StationAlert alert;
    alert.kind = object.value(QStringLiteral("kind")).toString();
    alert.animal = object.value(QStringLiteral("animal")).toString();
    alert.loggerId = object.value(QStringLiteral("logger_id")).toInt(-1);
    alert.implantId = object.value(QStringLiteral("implant_id")).toInt(-1);
    alert.since = object.value(QStringLiteral("since")).toString();
    alert.text = object.value(QStringLiteral("text")).toString();
    alert.details = object;
    for (const char* key : {"kind", "animal", "logger_id", "implant_id", "since", "text"})
        alert.details.remove(QLatin1String(key));
    return alert;
}

AlertCommand::AlertCommand(QString commandLine, int timeoutSeconds, Pump& pump)
    : m_commandLine(std::move(commandLine)), m_timeoutSeconds(timeoutSeconds), m_pump(pump)
{}

bool AlertCommand::run(const StationAlert& alert, QString* problem)
{
    const QStringList words = QProcess::splitCommand(m_commandLine);
    if (words.isEmpty()) {
        *problem = QCoreApplication::translate("AlertCommand", "the command is empty");
        return false;
    }
    QProcess process;
    // What the command prints is kept for the log, never mixed into the
    // station's own output.
    process.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_UNIX
    // A group of its own: a command that hangs is stopped with everything it
    // started (a shell script's children), not only the shell.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start(words.first(), words.mid(1));
    if (!process.waitForStarted(5000)) {
        *problem = QCoreApplication::translate("AlertCommand", "it could not be started: %1")
                       .arg(process.errorString());
        return false;
    }
    const QByteArray json = QJsonDocument(alert.toJson()).toJson(QJsonDocument::Compact) + '\n';
    process.write(json);
    process.closeWriteChannel();
    const std::int64_t deadlineUs =
        m_pump.nowUs() + static_cast<std::int64_t>(m_timeoutSeconds) * 1'000'000;
    // Waits in short steps through the pump, so that the station's clock and
    // its signals are heard meanwhile.
    while (process.state() != QProcess::NotRunning) {
        if (m_pump.nowUs() >= deadlineUs) {
#ifdef Q_OS_UNIX
            if (process.processId() > 0)
                ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
#endif
            process.kill();
            process.waitForFinished(2000);
            *problem = QCoreApplication::translate("AlertCommand",
                                                   "it did not end within %1 s and was stopped")
                           .arg(m_timeoutSeconds);
            return false;
        }
        process.waitForFinished(10);
        m_pump.wait(10);
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed().left(300);
    if (process.exitStatus() != QProcess::NormalExit) {
        *problem = QCoreApplication::translate("AlertCommand", "it crashed");
        return false;
    }
    if (process.exitCode() != 0) {
        *problem = QCoreApplication::translate("AlertCommand", "it exited with %1%2")
                       .arg(process.exitCode())
                       .arg(output.isEmpty() ? QString() : QStringLiteral(": ") + output);
        return false;
    }
    return true;
}
