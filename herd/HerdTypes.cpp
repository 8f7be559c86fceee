#include "herd/HerdTypes.h"

const DeploymentRow* AnimalRow::currentDeployment() const
{
    const DeploymentRow* latest = nullptr;
    for (const DeploymentRow& d : deployments) {
        if (!d.toUtc)
            return &d;
        if (latest == nullptr || *d.toUtc > *latest->toUtc)
            latest = &d;
    }
    return latest;
}

RecordIndex HerdTimeline::toRecordIndex(Clock clock, const HerdZone& zone) const&
{
    HerdTimeline copy = *this;
    return std::move(copy).toRecordIndex(clock, zone);
}

RecordIndex HerdTimeline::toRecordIndex(Clock clock, const HerdZone& zone) &&
{
    RecordIndex::Columns c;
    if (!segments.empty()) {
        c.loggerId = segments.back().loggerId;
        c.implantId = segments.back().implantId;
        c.intervalSeconds = segments.back().intervalSeconds;
    }
    const auto time = [&](std::int64_t utc, std::int64_t logger) {
        switch (clock) {
        case Clock::LocalTime:
            return utc + zone.offsetAt(utc);
        case Clock::Utc:
            return utc;
        case Clock::LoggerTime:
            return logger;
        }
        return utc;
    };
    c.recordTime = std::move(recordUtc);
    for (std::size_t i = 0; i < c.recordTime.size(); ++i)
        c.recordTime[i] = time(c.recordTime[i], recordLoggerTime[i]);
    c.body = std::move(body);
    c.collar = std::move(collar);
    c.activity = std::move(activity);
    c.headDown = std::move(headDown);
    c.headChanges = std::move(headChanges);
    c.groupTime = std::move(groupUtc);
    for (std::size_t g = 0; g < c.groupTime.size(); ++g)
        c.groupTime[g] = time(c.groupTime[g], groupLoggerTime[g]);
    c.groupStart = std::move(groupStart);
    c.values = std::move(values);
    *this = HerdTimeline();
    return RecordIndex::fromColumns(std::move(c));
}
