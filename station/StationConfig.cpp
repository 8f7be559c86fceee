#include "station/StationConfig.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>

namespace {

bool wholeNumber(const QString& value, std::int64_t minimum, std::int64_t* out)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < minimum)
        return false;
    *out = number;
    return true;
}

} // namespace

bool StationConfig::set(const QString& key, const QString& value, QString* error)
{
    std::int64_t number = 0;
    auto whole = [&](std::int64_t minimum, auto* target) {
        if (!wholeNumber(value, minimum, &number)) {
            *error = QCoreApplication::translate("StationConfig",
                                                 "%1 takes a whole number from %2 on, not '%3'")
                         .arg(key)
                         .arg(minimum)
                         .arg(value);
            return false;
        }
        *target = static_cast<std::remove_pointer_t<decltype(target)>>(number);
        return true;
    };
    if (key == QLatin1String("port"))
        port = value;
    else if (key == QLatin1String("store"))
        store = value;
    else if (key == QLatin1String("data_dir"))
        dataDir = value;
    else if (key == QLatin1String("observation_seconds"))
        return whole(1, &observationSeconds);
    else if (key == QLatin1String("data_age_hours")) {
        bool ok = false;
        const double hours = value.toDouble(&ok);
        if (!ok || !std::isfinite(hours) || hours < 0) {
            *error = QCoreApplication::translate(
                         "StationConfig", "%1 takes a number of hours of 0 or more, not '%2'")
                         .arg(key, value);
            return false;
        }
        dataAgeHours = hours;
    } else if (key == QLatin1String("visit_minutes"))
        return whole(1, &visitMinutes);
    else if (key == QLatin1String("connect_seconds"))
        return whole(1, &connectSeconds);
    else if (key == QLatin1String("on_alert"))
        onAlert = value;
    else if (key == QLatin1String("alert_timeout_seconds"))
        return whole(1, &alertTimeoutSeconds);
    else if (key == QLatin1String("log_file"))
        logFile = value;
    else if (key == QLatin1String("log_max_kib")) {
        if (!whole(16, &logMaxBytes))
            return false;
        logMaxBytes *= 1024;
    } else if (key == QLatin1String("log_keep"))
        return whole(1, &logKeep);
    else if (key == QLatin1String("status_file"))
        statusFile = value;
    else if (key == QLatin1String("min_free_mib")) {
        if (!whole(0, &minFreeBytes))
            return false;
        minFreeBytes *= 1024 * 1024;
    } else if (key == QLatin1String("reopen_max_seconds"))
        return whole(1, &reopenMaxSeconds);
    else {
        *error = QCoreApplication::translate("StationConfig", "unknown setting '%1'").arg(key);
        return false;
    }
    return true;
}

bool StationConfig::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QCoreApplication::translate("StationConfig",
                                             "Can not read the configuration file %1: %2")
                     .arg(path, file.errorString());
        return false;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QString line = QString::fromUtf8(file.readLine());
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        QString problem;
        if (equals <= 0)
            problem = QCoreApplication::translate("StationConfig", "expected \"key = value\"");
        else
            set(line.left(equals).trimmed(), line.mid(equals + 1).trimmed(), &problem);
        if (!problem.isEmpty()) {
            *error = QCoreApplication::translate("StationConfig", "%1, line %2: %3")
                         .arg(path)
                         .arg(lineNumber)
                         .arg(problem);
            return false;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        *error = QCoreApplication::translate("StationConfig",
                                             "Can not read the configuration file %1: %2")
                     .arg(path, file.errorString());
        return false;
    }
    return true;
}
