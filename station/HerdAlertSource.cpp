#include "station/HerdAlertSource.h"

#include "herd/AlertDetectors.h"
#include "herd/HerdAlertTypes.h"
#include "herd/HerdStore.h"
#include "herd/HerdTypes.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

QString isoUtc(std::int64_t utc)
{
    return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString(Qt::ISODate);
}

std::vector<StationAlert> converted(const std::vector<AlertRow>& rows)
{
    std::vector<StationAlert> alerts;
    alerts.reserve(rows.size());
    for (const AlertRow& row : rows)
        alerts.push_back(HerdAlertSource::fromRow(row));
    return alerts;
}

} // namespace

StationAlert HerdAlertSource::fromRow(const AlertRow& row)
{
    StationAlert alert;
    alert.kind = AlertKinds::name(row.kind);
    alert.animal = row.animal;
    alert.since = isoUtc(row.startUtc);
    alert.text =
        QCoreApplication::translate("HerdAlertSource", "%1: %2 since %3, peak %4%5")
            .arg(row.animal, AlertKinds::caption(row.kind), alert.since, row.peakText(),
                 row.ongoing ? QCoreApplication::translate("HerdAlertSource", ", still going")
                             : QString());
    alert.details.insert(QStringLiteral("id"), static_cast<qint64>(row.id));
    alert.details.insert(QStringLiteral("ear_tag"), row.earTag);
    alert.details.insert(QStringLiteral("end"), isoUtc(row.endUtc));
    alert.details.insert(QStringLiteral("still_going"), row.ongoing);
    alert.details.insert(QStringLiteral("peak"), row.peak);
    if (row.baseline)
        alert.details.insert(QStringLiteral("baseline"), *row.baseline);
    if (row.threshold)
        alert.details.insert(QStringLiteral("threshold"), *row.threshold);
    return alert;
}

std::vector<StationAlert> HerdAlertSource::newAlertsAfterImport(HerdStore& store,
                                                                const ImportResult& import)
{
    if (import.alertsRaised.empty())
        return {};
    return converted(store.alertsByIds(import.alertsRaised));
}

std::vector<StationAlert> HerdAlertSource::openAlerts(HerdStore& store)
{
    AlertQuery query;
    query.unmarkedOnly = true;
    return converted(store.alerts(query));
}
