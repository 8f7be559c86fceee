#include "herd/IcarExport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString IcarExport::dateTime(std::int64_t utc)
{
    return QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

namespace {

QJsonObject animalOf(const AlertRow& a)
{
    const bool tagged = !a.earTag.trimmed().isEmpty();
    return QJsonObject{
        {QStringLiteral("id"), tagged ? a.earTag.trimmed() : a.animal},
        {QStringLiteral("scheme"),
         QString::fromLatin1(tagged ? IcarExport::EarTagScheme : IcarExport::NameScheme)}};
}

QJsonObject meta(const AlertRow& a, std::int64_t modifiedUtc)
{
    return QJsonObject{{QStringLiteral("source"), QStringLiteral("Harvane")},
                       {QStringLiteral("modified"), IcarExport::dateTime(modifiedUtc)},
                       {QStringLiteral("created"), IcarExport::dateTime(a.foundUtc)}};
}

QString remarkOf(const AlertRow& a)
{
    QString text = QStringLiteral("%1 (Harvane %2): peak %3")
                       .arg(AlertKinds::caption(a.kind), AlertKinds::name(a.kind), a.peakText());
    if (a.threshold)
        text += QStringLiteral(", limit %1").arg(*a.threshold, 0, 'f', 2);
    if (a.state != AlertState::Open)
        text += QStringLiteral("; %1").arg(AlertStates::caption(a.state));
    if (!a.note.isEmpty())
        text += QStringLiteral(": ") + a.note;
    return text;
}

void addCore(QJsonObject& o, const char* resourceType, const QString& id, const AlertRow& a,
             std::int64_t modifiedUtc)
{
    o.insert(QStringLiteral("resourceType"), QString::fromLatin1(resourceType));
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("meta"), meta(a, modifiedUtc));
    o.insert(QStringLiteral("animal"), animalOf(a));
    o.insert(QStringLiteral("eventDateTime"), IcarExport::dateTime(a.startUtc));
    o.insert(QStringLiteral("remark"), remarkOf(a));
    if (!a.markedBy.isEmpty())
        o.insert(QStringLiteral("responsible"), a.markedBy);
}

} // namespace

QByteArray IcarExport::events(const std::vector<AlertRow>& alerts, std::int64_t modifiedUtc)
{
    QJsonArray out;
    for (const AlertRow& a : alerts) {
        QJsonObject attention;
        addCore(attention, "icarAttentionEventResource",
                QStringLiteral("harvane-alert-%1").arg(a.id), a, modifiedUtc);
        attention.insert(QStringLiteral("alertEndDateTime"),
                         a.ongoing ? QJsonValue(QJsonValue::Null) : QJsonValue(dateTime(a.endUtc)));
        QString category = QStringLiteral("Health");
        QJsonArray causes{QStringLiteral("AnimalTemperature")};
        switch (a.kind) {
        case AlertKind::Fever:
        case AlertKind::FeverFixed:
            break;
        case AlertKind::Calving:
            causes = QJsonArray{QStringLiteral("Parturition")};
            break;
        case AlertKind::Heat:
            category = QStringLiteral("Behaviour");
            causes = QJsonArray{QStringLiteral("Activity"), QStringLiteral("Heat")};
            break;
        case AlertKind::NotHeard:
        case AlertKind::ImplantUnheard:
            // The collar or the implant is not heard: the device is off line.
            category = QStringLiteral("Other");
            causes = QJsonArray{QStringLiteral("Offline")};
            break;
        }
        attention.insert(QStringLiteral("category"), category);
        attention.insert(QStringLiteral("causes"), causes);
        const bool pressing = a.kind == AlertKind::Fever || a.kind == AlertKind::FeverFixed ||
                              a.kind == AlertKind::Calving;
        attention.insert(QStringLiteral("priority"),
                         a.state != AlertState::Open ? QStringLiteral("Informational")
                         : a.ongoing && pressing     ? QStringLiteral("Urgent")
                                                     : QStringLiteral("Normal"));
        if ((a.kind == AlertKind::Fever || a.kind == AlertKind::FeverFixed) && a.threshold) {
            const double over = a.peak - *a.threshold;
            attention.insert(QStringLiteral("severity"), over < 0.5   ? QStringLiteral("Light")
                                                         : over < 1.0 ? QStringLiteral("Moderate")
                                                                      : QStringLiteral("Severe"));
        }
        attention.insert(QStringLiteral("deviceAttentionScore"), a.peak);
        out.append(attention);

        if (a.kind == AlertKind::Heat) {
            QJsonObject heat;
            addCore(heat, "icarReproHeatEventResource", QStringLiteral("harvane-heat-%1").arg(a.id),
                    a, modifiedUtc);
            // Found in the collar's activity.
            heat.insert(QStringLiteral("heatDetectionMethod"), QStringLiteral("Collar"));
            heat.insert(QStringLiteral("certainty"),
                        a.peak >= 3 ? QStringLiteral("InHeat") : QStringLiteral("Suspect"));
            heat.insert(QStringLiteral("commencementDateTime"), dateTime(a.startUtc));
            heat.insert(QStringLiteral("expirationDateTime"), dateTime(a.endUtc));
            out.append(heat);
        }
    }
    return QJsonDocument(out).toJson(QJsonDocument::Indented);
}
