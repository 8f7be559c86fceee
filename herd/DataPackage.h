#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class HerdStore;

// The herd's records as a tabular data package (Frictionless Data): a
// folder with datapackage.json, whose table schemas give every column's
// type, unit and missing value, and the tables
//   reference-data.csv  animals, ear tags and deployments (deploy-on and -off)
//   records.csv         one line per record
//   heart_rate.csv      one line per heart-rate value
// ordered by animal, then time, so that R, Python and a spreadsheet read
// them as they are.
//
// The package is written into a hidden folder beside the target and moved
// into place whole once complete, so a kill never leaves a package that
// looks complete but is not; an earlier package in the target is replaced.
namespace DataPackage {

struct Options {
    QStringList animals; // empty: every animal
    std::optional<std::int64_t> fromUtc;
    std::optional<std::int64_t> toUtc; // included
};

struct Written {
    std::size_t animals = 0;
    std::size_t deployments = 0;
    std::size_t records = 0;
    std::size_t heartRateValues = 0;
};

inline constexpr auto RecordsHeader = "animal,logger_id,implant_id,timestamp,logger_time,"
                                      "body_temp_c,collar_temp_c,activity,head_down,head_changes";
inline constexpr auto HeartRateHeader =
    "animal,logger_id,implant_id,timestamp,logger_time,heart_rate_bpm";
inline constexpr auto ReferenceHeader =
    "animal,ear_tag,notes,logger_id,implant_id,deploy_on,deploy_off";

// False, with the message, when the package could not be written whole;
// the target is then as it was.
bool write(HerdStore& store, const QString& folder, const Options& options, Written* written,
           QString* error);

} // namespace DataPackage
