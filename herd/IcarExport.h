#pragma once

#include "herd/HerdAlertTypes.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// Alerts as events of the dairy industry's animal data exchange format
// (ICAR ADE): each alert an attention event (its causes: animal
// temperature, activity and heat, parturition, or off line for a device that
// is not heard), and each heat also a heat event, so that herd management software
// can take them. A JSON array of the resources, dates in RFC 3339 UTC.
//
// The animal is named by its ear tag (scheme "org.harvane.ear-tag") where it
// has one, else by its name in the herd (scheme "org.harvane.animal").
// Calvings ahead are attention events with the cause "Parturition": they
// foretell a calving and do not record one, so no parturition event is made.
namespace IcarExport {

inline constexpr const char* EarTagScheme = "org.harvane.ear-tag";
inline constexpr const char* NameScheme = "org.harvane.animal";

// `modifiedUtc` stamps the resources' meta data (the export's time).
QByteArray events(const std::vector<AlertRow>& alerts, std::int64_t modifiedUtc);

// "2024-03-04T07:01:00Z".
QString dateTime(std::int64_t utc);

} // namespace IcarExport
