#include "station/StationStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

QJsonArray idArray(const std::vector<int>& ids)
{
    QJsonArray array;
    for (const int id : ids)
        array.append(id);
    return array;
}

std::vector<int> idsOf(const QJsonValue& value)
{
    std::vector<int> ids;
    for (const QJsonValue& id : value.toArray())
        ids.push_back(id.toInt());
    return ids;
}

} // namespace

QJsonObject StationStatus::toJson() const
{
    QJsonArray loggerArray;
    for (const auto& [id, logger] : loggers) {
        QJsonObject object{{QStringLiteral("logger_id"), id},
                           {QStringLiteral("implant_id"), logger.implantId},
                           {QStringLiteral("animal"), logger.animal},
                           {QStringLiteral("last_heard"), logger.lastHeard},
                           {QStringLiteral("last_visit"), logger.lastVisit},
                           {QStringLiteral("last_outcome"), logger.lastOutcome},
                           {QStringLiteral("last_bytes"), static_cast<qint64>(logger.lastBytes)},
                           {QStringLiteral("newest_data"), logger.newestData}};
        loggerArray.append(object);
    }
    QJsonArray alerts;
    for (const StationAlert& alert : openAlerts)
        alerts.append(alert.toJson());
    return QJsonObject{
        {QStringLiteral("port"), port},
        {QStringLiteral("started"), started},
        {QStringLiteral("updated"), updated},
        {QStringLiteral("state"), state},
        {QStringLiteral("base_station"), baseStation},
        {QStringLiteral("store"), store},
        {QStringLiteral("disk"), disk},
        {QStringLiteral("pending_imports"), pendingImports},
        {QStringLiteral("last_cycle"),
         QJsonObject{{QStringLiteral("started"), lastCycleStarted},
                     {QStringLiteral("ended"), lastCycleEnded},
                     {QStringLiteral("heard"), idArray(lastCycleHeard)}}},
        {QStringLiteral("unknown_loggers"), idArray(unknownLoggers)},
        {QStringLiteral("loggers"), loggerArray},
        {QStringLiteral("open_alerts"), alerts},
    };
}

StationStatus StationStatus::fromJson(const QJsonObject& object)
{
    StationStatus status;
    auto text = [&object](const char* key) { return object.value(QLatin1String(key)).toString(); };
    status.port = text("port");
    status.started = text("started");
    status.updated = text("updated");
    status.state = text("state");
    status.baseStation = text("base_station");
    status.store = text("store");
    status.disk = text("disk");
    status.pendingImports = object.value(QStringLiteral("pending_imports")).toInt();
    const QJsonObject cycle = object.value(QStringLiteral("last_cycle")).toObject();
    status.lastCycleStarted = cycle.value(QStringLiteral("started")).toString();
    status.lastCycleEnded = cycle.value(QStringLiteral("ended")).toString();
    status.lastCycleHeard = idsOf(cycle.value(QStringLiteral("heard")));
    status.unknownLoggers = idsOf(object.value(QStringLiteral("unknown_loggers")));
    for (const QJsonValue& value : object.value(QStringLiteral("loggers")).toArray()) {
        const QJsonObject o = value.toObject();
        Logger logger;
        logger.implantId = o.value(QStringLiteral("implant_id")).toInt(-1);
        logger.animal = o.value(QStringLiteral("animal")).toString();
        logger.lastHeard = o.value(QStringLiteral("last_heard")).toString();
        logger.lastVisit = o.value(QStringLiteral("last_visit")).toString();
        logger.lastOutcome = o.value(QStringLiteral("last_outcome")).toString();
        logger.lastBytes = o.value(QStringLiteral("last_bytes")).toInteger();
        logger.newestData = o.value(QStringLiteral("newest_data")).toString();
        status.loggers[o.value(QStringLiteral("logger_id")).toInt()] = logger;
    }
    for (const QJsonValue& value : object.value(QStringLiteral("open_alerts")).toArray())
        status.openAlerts.push_back(StationAlert::fromJson(value.toObject()));
    return status;
}

bool StationStatus::write(const QString& path, QString* error) const
{
    const QByteArray json = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Written unbuffered: a write that fails says so at once, not at a flush
    // that commit() might not check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(json) != json.size() || !file.commit()) {
        *error = QCoreApplication::translate("StationStatus", "Can not write %1: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

std::optional<StationStatus> StationStatus::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("StationStatus", "Can not read %1: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (document.isNull() || !document.isObject()) {
        *error = QCoreApplication::translate("StationStatus", "%1 is not a station status file: %2")
                     .arg(QDir::toNativeSeparators(path), parseError.errorString());
        return std::nullopt;
    }
    return fromJson(document.object());
}
