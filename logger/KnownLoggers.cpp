#include "logger/KnownLoggers.h"

#include "logger/DataFolders.h"
#include "logger/LoggerStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

// Keys of the file, not texts for the user.
const QString LoggersGroup = QString::fromLatin1("Loggers");
const QString LastPickedKey = QString::fromLatin1("Pick/LastImplant");

} // namespace

KnownLoggers::KnownLoggers(const DataFolders& folders)
    : m_path(QDir(folders.root()).filePath(QString::fromLatin1(FileName)))
{}

bool KnownLoggers::record(const LoggerStatus& status, const QDateTime& when) const
{
    QDir().mkpath(QFileInfo(m_path).path());
    QSettings settings(m_path, QSettings::IniFormat);
    settings.setValue(
        LoggersGroup + QLatin1Char('/') + QString::number(status.loggerId()),
        QStringLiteral("%1 %2").arg(status.implantId()).arg(when.toString(Qt::ISODate)));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::vector<KnownLoggers::Pair> KnownLoggers::pairs() const
{
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup(LoggersGroup);
    std::vector<Pair> found;
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys) {
        bool loggerOk = false;
        bool implantOk = false;
        const int logger = key.toInt(&loggerOk);
        const QString value = settings.value(key).toString();
        const int implant = value.section(QLatin1Char(' '), 0, 0).toInt(&implantOk);
        // A line someone edited into something else is passed over.
        if (!loggerOk || !implantOk || logger < 0 || logger > 255 || implant < 0 || implant > 255)
            continue;
        found.push_back({logger, implant,
                         QDateTime::fromString(value.section(QLatin1Char(' '), 1), Qt::ISODate)});
    }
    std::sort(found.begin(), found.end(),
              [](const Pair& a, const Pair& b) { return a.loggerId < b.loggerId; });
    return found;
}

std::optional<int> KnownLoggers::lastPickedImplant() const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    bool ok = false;
    const int implant = settings.value(LastPickedKey).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return implant;
}

bool KnownLoggers::setLastPickedImplant(int implantId) const
{
    QDir().mkpath(QFileInfo(m_path).path());
    QSettings settings(m_path, QSettings::IniFormat);
    settings.setValue(LastPickedKey, implantId);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString KnownLoggers::failureNote() const
{
    return QCoreApplication::translate("KnownLoggers",
                                       "Note: the list of the loggers read before could not be "
                                       "written to %1. What was read is not affected.")
        .arg(QDir::toNativeSeparators(m_path));
}
