#pragma once

#include "data/RecordIndex.h"
#include "herd/HerdClock.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The rows the herd store hands to its views, the command line and the
// data package. Times named *Utc are seconds since 1970 UTC; loggerTime is
// the logger's own clock as read (its local time, counted as if UTC); a day
// is a calendar day in the store's time zone counted from 1970-01-01.

enum class DownloadSource { Cable, BaseStation, File };

// What the code that made a download knows about it.
struct ImportOptions {
    DownloadSource source = DownloadSource::File;
    // The PC's UTC time at the status read that went with the download;
    // unknown for a file from elsewhere.
    std::optional<std::int64_t> statusPcUtc;
    // The logger's clock at that read; taken from the data file's status
    // block when not given.
    std::optional<std::int64_t> statusLoggerTime;
};

struct ImportResult {
    enum class Outcome {
        Imported,      // its new records are stored (there may be none)
        AlreadyStored, // this very file was imported before
        Refused,       // not a data file, or its data disagree with the store
        Failed         // the store could not take it (full disk, locked, ...)
    };
    Outcome outcome = Outcome::Failed;
    QString message;                // why it was refused or failed
    std::size_t records = 0;        // complete records in the file
    std::size_t newRecords = 0;     // of them, not stored before
    std::size_t undatedRecords = 0; // of them, before any timestamp (kept off the timeline)
    int loggerId = 0;
    int implantId = 0;
    std::int64_t sessionId = 0;
    std::int64_t downloadId = 0;
    std::optional<std::int64_t> clockOffsetSeconds;
    QStringList animalsCreated;
    // Alerts this import found for the first time (HerdStore::alertsByIds).
    std::vector<std::int64_t> alertsRaised;

    [[nodiscard]] bool ok() const
    {
        return outcome == Outcome::Imported || outcome == Outcome::AlreadyStored;
    }
    [[nodiscard]] std::size_t alreadyStored() const { return records - newRecords; }
};

struct DeploymentRow {
    std::int64_t id = 0;
    std::int64_t animalId = 0;
    int loggerId = 0;
    int implantId = 0;
    std::int64_t fromUtc = 0;
    std::optional<std::int64_t> toUtc; // empty: still worn
    bool fromAutomatic = false;        // begun by an import, not by the user
    // Kept up to date with the daily summaries:
    std::optional<std::int64_t> firstUtc; // first and last record
    std::optional<std::int64_t> lastUtc;
    std::int64_t records = 0;
    std::int64_t days = 0; // days with records
    std::optional<std::int64_t> latestBodyUtc;
    std::optional<std::int16_t> latestBodyRaw; // 1/256 °C

    [[nodiscard]] bool covers(std::int64_t utc) const
    {
        return utc >= fromUtc && (!toUtc || utc < *toUtc);
    }
};

struct AnimalRow {
    std::int64_t id = 0;
    QString name;
    QString earTag;
    QString notes;
    bool automatic = false; // made by an import and not yet named
    bool pregnant = false;
    std::optional<std::int64_t> expectedCalvingDay; // local day
    std::vector<DeploymentRow> deployments;         // by their start

    // For the herd table:
    std::optional<std::int64_t> lastDownloadUtc; // when the newest download was imported
    std::optional<std::int64_t> dataUntilUtc;    // the newest record
    std::int64_t daysCovered = 0;
    std::optional<std::int64_t> latestBodyUtc;
    std::optional<std::int16_t> latestBodyRaw;
    std::int64_t feverEpisodesLast7Days = 0;

    // The deployment now worn (open), or else the latest one.
    [[nodiscard]] const DeploymentRow* currentDeployment() const;
};

// One animal's day, for a heat map: its deployments' records of that day
// together.
struct DaySummary {
    std::int64_t animalId = 0;
    std::int64_t day = 0;
    std::int64_t records = 0;
    std::int64_t bodyReadings = 0;
    std::optional<std::int16_t> bodyMinRaw;
    std::optional<std::int16_t> bodyMaxRaw;
    std::int64_t bodySumRaw = 0;
    std::int64_t activitySum = 0;
    int hoursWithoutReadings = 0; // clock hours of the day without a body temperature
    int feverEpisodes = 0;        // episodes (39.5 °C for 2 h) that began that day

    [[nodiscard]] std::optional<double> bodyMean() const
    {
        if (bodyReadings == 0)
            return std::nullopt;
        return static_cast<double>(bodySumRaw) / static_cast<double>(bodyReadings) / 256.0;
    }
};

// What a heat map shows of one deployment's day: the highest body
// temperature (none without readings) and the fever episodes that began.
// An animal that wore two loggers on one day has two of these.
struct DayHeat {
    std::int64_t animalId = 0;
    std::int64_t day = 0;
    std::optional<std::int16_t> bodyMaxRaw;
    int feverEpisodes = 0;
};

struct DownloadRow {
    std::int64_t id = 0;
    std::int64_t sessionId = 0;
    int loggerId = 0;
    int implantId = 0;
    QString loggingStart; // the session's logging start as the logger gave it
    std::int64_t streamBytes = 0;
    std::int64_t fileBytes = 0;
    QString sha256;
    DownloadSource source = DownloadSource::File;
    QString path;
    std::int64_t importedUtc = 0;
    std::optional<std::int64_t> clockOffsetSeconds; // logger clock minus true time
    std::int64_t records = 0;
    std::int64_t newRecords = 0;
};

// What the store holds of one logging session.
struct SessionCoverage {
    bool known = false;
    std::int64_t sessionId = 0;
    std::int64_t storedBytes = 0; // of the logger's memory, from its start
};

// A logger the store has seen, for picking it through a base station.
struct KnownLogger {
    int loggerId = 0;
    int implantId = 0; // of its newest session
    QString animal;    // wearing it now (its open deployment), or empty
    std::int64_t lastDownloadUtc = 0;
};

// An animal's records over a span, across all its downloads and sessions,
// in time order (sessions one after the other, each in stream order).
struct HerdTimeline {
    std::int64_t animalId = 0;
    QString animal;

    std::vector<std::int64_t> recordUtc;
    std::vector<std::int64_t> recordLoggerTime;
    std::vector<std::int16_t> body;
    std::vector<std::int16_t> collar;
    std::vector<std::uint16_t> activity;
    std::vector<std::uint8_t> headDown;
    std::vector<std::uint8_t> headChanges;

    std::vector<std::int64_t> groupUtc;
    std::vector<std::int64_t> groupLoggerTime;
    std::vector<std::uint32_t> groupStart; // first value of each group in `values`
    std::vector<std::uint8_t> values;

    // Consecutive runs of records and groups from one session and deployment.
    struct Segment {
        std::int64_t sessionId = 0;
        std::int64_t deploymentId = 0;
        int loggerId = 0;
        int implantId = 0;
        int intervalSeconds = 0;
        std::size_t firstRecord = 0;
        std::size_t endRecord = 0;
        std::size_t firstGroup = 0;
        std::size_t endGroup = 0;
    };
    std::vector<Segment> segments;

    // Where a session begins and where each download of it ended: before
    // record `record` (recordCount() when after the last).
    struct Boundary {
        enum class Kind { SessionStart, DownloadEnd };
        Kind kind = Kind::SessionStart;
        std::size_t record = 0;
        std::int64_t utc = 0; // of that record, or of the last one before it
        std::int64_t sessionId = 0;
        std::int64_t downloadId = 0; // for DownloadEnd
        int loggerId = 0;
        int implantId = 0;
    };
    std::vector<Boundary> boundaries;

    [[nodiscard]] std::size_t recordCount() const { return recordUtc.size(); }
    [[nodiscard]] std::size_t groupCount() const { return groupUtc.size(); }
    [[nodiscard]] std::uint32_t groupEnd(std::size_t group) const
    {
        return group + 1 < groupStart.size() ? groupStart[group + 1]
                                             : static_cast<std::uint32_t>(values.size());
    }

    // The times a RecordIndex is built with.
    enum class Clock {
        LocalTime,  // the store's zone's wall clock at each record's UTC instant
        Utc,        // UTC
        LoggerTime, // the logger's clock as read
    };
    // The explorer's index of these records (copies the columns).
    [[nodiscard]] RecordIndex toRecordIndex(Clock clock, const HerdZone& zone) const&;
    // The same, giving the columns to the index.
    [[nodiscard]] RecordIndex toRecordIndex(Clock clock, const HerdZone& zone) &&;
};
