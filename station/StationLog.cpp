#include "station/StationLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

StationLog::StationLog(QString path, std::int64_t maxBytes, int keep,
                       std::function<QDateTime()> clock, std::FILE* err)
    : m_path(std::move(path)), m_maxBytes(maxBytes), m_keep(keep), m_clock(std::move(clock)),
      m_err(err), m_journal(!qEnvironmentVariableIsEmpty("JOURNAL_STREAM"))
{}

void StationLog::toStream(Level level, const QString& text)
{
    if (m_journal) {
        // sd-daemon priorities: 3 error, 4 warning, 6 info.
        const char* priority = level == Level::Error     ? "<3>"
                               : level == Level::Warning ? "<4>"
                                                         : "<6>";
        std::fprintf(m_err, "%s%s\n", priority, text.toLocal8Bit().constData());
    } else {
        std::fprintf(m_err, "%s %s\n",
                     m_clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(),
                     text.toLocal8Bit().constData());
    }
    std::fflush(m_err);
}

void StationLog::rotate()
{
    // station.log.4 -> .5 (the oldest is dropped), ..., station.log -> .1.
    // Each step is a rename: a kill between two leaves every line in one of
    // the files.
    QFile::remove(m_path + QLatin1Char('.') + QString::number(m_keep));
    for (int i = m_keep - 1; i >= 1; --i) {
        const QString from = m_path + QLatin1Char('.') + QString::number(i);
        if (QFileInfo::exists(from))
            QFile::rename(from, m_path + QLatin1Char('.') + QString::number(i + 1));
    }
    QFile::rename(m_path, m_path + QStringLiteral(".1"));
}

void StationLog::write(Level level, const QString& text)
{
    if (m_path.isEmpty()) {
        toStream(level, text);
        return;
    }
    if (QFileInfo(m_path).size() >= m_maxBytes)
        rotate();
    const QByteArray line = m_clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() +
                            ' ' + text.toUtf8() + '\n';
    QFile file(m_path);
    QString problem;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()) ||
        !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        problem = file.errorString();
    else if (file.write(line) != line.size())
        problem = file.errorString();
    m_lastOk = problem.isEmpty();
    if (m_lastOk) {
        if (m_failureSaid) {
            m_failureSaid = false;
            toStream(Level::Warning,
                     QCoreApplication::translate("StationLog", "The log %1 can be written again.")
                         .arg(m_path));
        }
        return;
    }
    if (!m_failureSaid) {
        m_failureSaid = true;
        toStream(Level::Error, QCoreApplication::translate(
                                   "StationLog", "Can not write the log %1 (%2): its lines go here "
                                                 "until it can be written again.")
                                   .arg(m_path, problem));
    }
    toStream(level, text);
}
