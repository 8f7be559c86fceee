#pragma once

// What the ICAR animal data exchange schemas (adewg/ICAR, folder
// resources/, with the types and enums they reference, as published in their
// newest versions) say of the resources our export writes, as our own table:
// each field's type, the required ones, and the values an enumeration
// allows. An exported event is checked against it field by field; a field
// the resource does not have is a fault too.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace IcarFacts {

enum class Type { String, DateTime, DateTimeOrNull, Number, Object, EnumValue, EnumArray };

struct Field {
    Type type = Type::String;
    bool required = false;
    QStringList allowed;                         // for enumerations
    std::map<QString, Field>* members = nullptr; // for objects

    Field() = default;
    Field(Type t, bool isRequired = false, QStringList values = {},
          std::map<QString, Field>* fields = nullptr)
        : type(t), required(isRequired), allowed(std::move(values)), members(fields)
    {}
};

inline std::map<QString, Field>& identifier()
{
    // icarIdentifierType (icarAnimalIdentifierType)
    static std::map<QString, Field> fields{{QStringLiteral("id"), {Type::String, true}},
                                           {QStringLiteral("scheme"), {Type::String, true}}};
    return fields;
}

inline std::map<QString, Field>& metaData()
{
    // icarMetaDataType
    static std::map<QString, Field> fields{{QStringLiteral("source"), {Type::String, true}},
                                           {QStringLiteral("modified"), {Type::DateTime, true}},
                                           {QStringLiteral("created"), {Type::DateTimeOrNull}},
                                           {QStringLiteral("creator"), {Type::String}},
                                           {QStringLiteral("validFrom"), {Type::DateTimeOrNull}},
                                           {QStringLiteral("validTo"), {Type::DateTimeOrNull}}};
    return fields;
}

// icarResource + icarEventCoreResource + icarAnimalEventCoreResource.
inline std::map<QString, Field> animalEventCore()
{
    return {
        {QStringLiteral("resourceType"), {Type::String, true}},
        {QStringLiteral("@self"), {Type::String}},
        {QStringLiteral("meta"), {Type::Object, false, {}, &metaData()}},
        {QStringLiteral("id"), {Type::String}},
        {QStringLiteral("eventDateTime"), {Type::DateTime}},
        {QStringLiteral("responsible"), {Type::String}},
        {QStringLiteral("contemporaryGroup"), {Type::String}},
        {QStringLiteral("remark"), {Type::String}},
        {QStringLiteral("animal"), {Type::Object, true, {}, &identifier()}},
    };
}

inline std::map<QString, Field> attentionEvent()
{
    auto fields = animalEventCore();
    fields[QStringLiteral("alertEndDateTime")] = {Type::DateTimeOrNull};
    // icarAttentionCategoryType
    fields[QStringLiteral("category")] = {
        Type::EnumValue, true,
        QStringList{QStringLiteral("Behaviour"), QStringLiteral("Environment"),
                    QStringLiteral("Health"), QStringLiteral("Other")}};
    // icarAttentionCauseType
    fields[QStringLiteral("causes")] = {
        Type::EnumArray, true,
        QStringLiteral("Activity,AnimalTemperature,BodyCondition,EatingLess,"
                       "EnvironmentTemperature,Disturbance,Health,HeartRate,Inactivity,Ketosis,"
                       "Lameness,Location,LowerRumination,LyingTooLong,LyingTooShort,Mastitis,"
                       "MobilityScore,NoMovement,Parturition,PostParturitionRisk,"
                       "ProlongedParturition,RespirationRate,Standing,StandingUp,Walking,Heat,"
                       "LowBattery,Offline,UnderWeight,OverWeight,AtTargetWeight,Other,Undefined")
            .split(QLatin1Char(','))};
    // icarAttentionPriorityType
    fields[QStringLiteral("priority")] = {
        Type::EnumValue, false,
        QStringList{QStringLiteral("Informational"), QStringLiteral("Normal"),
                    QStringLiteral("Urgent"), QStringLiteral("Critical")}};
    // icarDiagnosisSeverityType
    fields[QStringLiteral("severity")] = {
        Type::EnumValue, false,
        QStringList{QStringLiteral("Light"), QStringLiteral("Moderate"), QStringLiteral("Severe")}};
    fields[QStringLiteral("deviceAttentionScore")] = {Type::Number};
    return fields;
}

inline std::map<QString, Field> heatEvent()
{
    auto fields = animalEventCore();
    // icarReproHeatDetectionMethodType
    fields[QStringLiteral("heatDetectionMethod")] = {
        Type::EnumValue, false,
        QStringLiteral("Chemical,Visual,Pedometer,Collar,EarTag,Bolus,Other")
            .split(QLatin1Char(','))};
    // icarReproHeatCertaintyType
    fields[QStringLiteral("certainty")] = {Type::EnumValue, false,
                                           QStringList{QStringLiteral("InHeat"),
                                                       QStringLiteral("Suspect"),
                                                       QStringLiteral("Potential")}};
    fields[QStringLiteral("commencementDateTime")] = {Type::DateTime};
    fields[QStringLiteral("expirationDateTime")] = {Type::DateTime};
    fields[QStringLiteral("deviceHeatProbability")] = {Type::Number};
    return fields;
}

// RFC 3339 date-time.
inline bool isDateTime(const QJsonValue& v)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    return v.isString() && form.match(v.toString()).hasMatch() &&
           QDateTime::fromString(v.toString(), Qt::ISODate).isValid();
}

// The problems of one object against its fields (empty: none).
inline QStringList check(const QJsonObject& object, const std::map<QString, Field>& fields,
                         const QString& where)
{
    QStringList problems;
    for (const auto& [name, field] : fields)
        if (field.required && !object.contains(name))
            problems << where + QStringLiteral(": required %1 missing").arg(name);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString at = where + QLatin1Char('.') + it.key();
        const auto found = fields.find(it.key());
        if (found == fields.end()) {
            problems << at + QStringLiteral(": not a field of the resource");
            continue;
        }
        const Field& f = found->second;
        const QJsonValue v = it.value();
        bool ok = true;
        switch (f.type) {
        case Type::String:
            ok = v.isString();
            break;
        case Type::DateTime:
            ok = isDateTime(v);
            break;
        case Type::DateTimeOrNull:
            ok = v.isNull() || isDateTime(v);
            break;
        case Type::Number:
            ok = v.isDouble();
            break;
        case Type::Object:
            ok = v.isObject();
            if (ok && f.members != nullptr)
                problems << check(v.toObject(), *f.members, at);
            break;
        case Type::EnumValue:
            ok = v.isString() && f.allowed.contains(v.toString());
            break;
        case Type::EnumArray:
            ok = v.isArray() && !v.toArray().isEmpty();
            for (const QJsonValue& item : v.toArray())
                ok = ok && item.isString() && f.allowed.contains(item.toString());
            break;
        }
        if (!ok)
            problems << at + QStringLiteral(": wrong type or value");
    }
    return problems;
}

// The problems of an exported array of events.
inline QStringList checkEvents(const QJsonArray& events)
{
    QStringList problems;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QJsonObject o = events[i].toObject();
        const QString type = o.value(QStringLiteral("resourceType")).toString();
        const QString where = QStringLiteral("[%1] %2").arg(i).arg(type);
        if (type == QLatin1String("icarAttentionEventResource"))
            problems << check(o, attentionEvent(), where);
        else if (type == QLatin1String("icarReproHeatEventResource"))
            problems << check(o, heatEvent(), where);
        else
            problems << where + QStringLiteral(": unknown resource type");
    }
    return problems;
}

} // namespace IcarFacts
