#include "StationFixture.h"

#include "data/CivilTime.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace {

RecordList decodeMemory(const SimulatedLogger::StatusBlock& status,
                        const std::vector<std::uint8_t>& memory, std::size_t bytes)
{
    QByteArray document(reinterpret_cast<const char*>(status.data()),
                        static_cast<qsizetype>(status.size()));
    document.append(reinterpret_cast<const char*>(memory.data()), static_cast<qsizetype>(bytes));
    RecordList list;
    DataStreamDecoder::decode(DataDocument(document), list, CivilTime::fromSeconds(2'000'000'000));
    return list;
}

QString sessionKey(const SimulatedHerd::Session& session)
{
    return session.loggingStart.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Two days of a small herd with everything that happens to one: loggers
// coming and going, radio drop-outs, one logger erased and started again,
// the base station unplugged for a while, a logger no one deployed. Every
// byte the station stored is stored once and agrees with what the logger
// recorded, and whatever was in reach long enough reached the store.
TEST(StationHerd, EverythingInReachLongEnoughIsStoredExactlyOnce)
{
    SimulatedHerd::Settings settings;
    settings.loggers = 8;
    settings.days = 2;
    settings.eraseAtDay = 1.0;
    StationFixture fixture(settings);
    // Whatever is a quarter of an hour old is fetched.
    fixture.config.dataAgeHours = 0.25;
    // Unplugged for half an hour on the first afternoon.
    const std::int64_t unplugMs = 6LL * 3600 * 1000;
    fixture.pump->at(unplugMs, [&] { fixture.base->unplug(); });
    fixture.pump->at(unplugMs + 1800 * 1000, [&] { fixture.base->plugIn(); });
    fixture.runUntil(fixture.herd->endUs());

    auto store = fixture.openStore(false);
    ASSERT_TRUE(store);
    const auto stored = storedSessions(*store);
    const SimulatedHerd& herd = *fixture.herd;
    const std::int64_t endWorld = herd.worldAt(herd.endUs());
    std::int64_t recorded = 0;
    std::int64_t reached = 0;
    int checkedWindows = 0;
    for (std::size_t i = 0; i + 1 < herd.loggers().size(); ++i) {
        const auto& logger = herd.loggers()[i];
        SCOPED_TRACE(logger.loggerId);
        for (const auto& session : logger.sessions) {
            const bool last = &session == &logger.sessions.back();
            const std::int64_t until = last ? endWorld : logger.eraseWorld;
            recorded += static_cast<std::int64_t>(session.bytesAt(until));
            const auto found = stored.find({logger.loggerId, sessionKey(session)});
            const std::int64_t bytes = found == stored.end() ? 0 : found->second.bytes;
            reached += bytes;
            // Exactly what the logger recorded, once.
            const RecordList expected = decodeMemory(
                fixture.base->logger(i).status(), session.memory, static_cast<std::size_t>(bytes));
            if (found != stored.end()) {
                EXPECT_EQ(found->second.records.collar, expected.collar);
                EXPECT_EQ(found->second.records.activity, expected.activity);
            }
            // Every stay in reach of 10 minutes or more, outside the unplug,
            // brought what was a quarter of an hour old when it began (but
            // the chunk the logger was still writing into).
            for (const auto& [fromUs, toUs] : logger.visitsUs) {
                const std::int64_t world = herd.worldAt(fromUs) - 900;
                const bool inSession = world >= session.startWorld && world < until;
                const bool unplugged =
                    fromUs < (unplugMs + 1800 * 1000) * 1000 && toUs > unplugMs * 1000;
                if (toUs - fromUs < 600'000'000 || !inSession || unplugged || toUs > herd.endUs())
                    continue;
                ++checkedWindows;
                EXPECT_GE(bytes + 100, static_cast<std::int64_t>(session.bytesAt(world)))
                    << "stay from " << fromUs / 1'000'000 << " s";
            }
        }
    }
    EXPECT_GT(checkedWindows, 10);
    EXPECT_GE(static_cast<double>(reached) / static_cast<double>(recorded), 0.8);

    // The erased logger's two sessions are both in the store.
    const auto& erased = herd.loggers()[static_cast<std::size_t>(settings.erasedLogger)];
    EXPECT_TRUE(stored.count({erased.loggerId, sessionKey(erased.sessions[0])}));
    EXPECT_TRUE(stored.count({erased.loggerId, sessionKey(erased.sessions[1])}));

    const QString log = fixture.logText();
    // The unknown logger is named once a day at most.
    const int unknownId = herd.loggers().back().loggerId;
    const auto hints = log.count(
        QStringLiteral("Logger %1 is heard but the herd store does not know it").arg(unknownId));
    EXPECT_GE(hints, 1);
    EXPECT_LE(hints, settings.days + 1);
    // The base station came back after the unplug and visits went on.
    EXPECT_TRUE(log.contains(QStringLiteral("answers again")));
    EXPECT_TRUE(std::any_of(fixture.visits.begin(), fixture.visits.end(), [&](const auto& v) {
        return v.startUs > (unplugMs + 1800 * 1000) * 1000 && v.bytes > 0;
    }));
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral(
        R"(Visit: logger \d+, implant \d+, animal Cow \d+, \d+ bytes, [\d.]+ s, completed)"))));
    // The status file says it all ended well.
    QString error;
    const auto status = StationStatus::read(fixture.station->statusPath(), &error);
    ASSERT_TRUE(status) << error.toStdString();
    EXPECT_EQ(status->state, QStringLiteral("stopped"));
    EXPECT_EQ(status->pendingImports, 0);
    EXPECT_EQ(status->loggers.size(), herd.loggers().size());
}

namespace {

// The newest record the store holds of a logger, over all its deployments.
std::optional<std::int64_t> newestStored(HerdStore& store, int loggerId)
{
    std::optional<std::int64_t> newest;
    for (const AnimalRow& animal : store.animals())
        for (const DeploymentRow& deployment : animal.deployments)
            if (deployment.loggerId == loggerId && deployment.lastUtc &&
                (!newest || *deployment.lastUtc > *newest))
                newest = deployment.lastUtc;
    return newest;
}

} // namespace

// A logger is called again once the newest record the store holds of it is
// older than the set age: not an age after the visit that brought it, which
// would leave a cow at the trough unread for up to a logging interval more.
// And a logger that has stopped recording is not called at every pass for
// nothing: after a few calls in the time it would have taken to fill a chunk
// or two, once an age.
TEST(StationHerd, TheAgeRuleGoesByTheNewestRecordStored)
{
    SimulatedHerd::Settings settings;
    settings.loggers = 2; // one deployed, one unknown
    settings.days = 1;
    settings.alwaysInRange = true;
    settings.intervalSteps = 8; // a record every 2 minutes
    settings.erasedLogger = -1;
    settings.dropPerMille = 0;
    StationFixture fixture(settings);
    fixture.config.dataAgeHours = 1.0;
    const int loggerId = fixture.herd->loggers().front().loggerId;
    fixture.makeStation();
    struct Call {
        std::int64_t startUtc = 0;
        std::optional<std::int64_t> newestBefore;
        std::optional<std::int64_t> newestAfter;
        std::int64_t bytes = 0;
    };
    std::vector<Call> calls;
    std::optional<std::int64_t> newest;
    fixture.station->afterVisit = [&](const Station::Visit& visit) {
        if (visit.loggerId != loggerId)
            return;
        auto store = fixture.openStore(false);
        ASSERT_TRUE(store);
        const auto after = newestStored(*store, loggerId);
        const std::int64_t startUtc =
            fixture.herdSettings.start.toSecsSinceEpoch() + visit.startUs / 1'000'000;
        calls.push_back({startUtc, newest, after, visit.bytes});
        newest = after;
    };
    // The day, and then four hours in which the logger records nothing new
    // (the herd's world stands still after its last day).
    fixture.runUntil(fixture.herd->endUs() + 4LL * 3600 * 1'000'000);

    const std::int64_t ageSeconds = 3600;
    const std::int64_t dayEndUtc =
        fixture.herdSettings.start.toSecsSinceEpoch() + fixture.herd->endUs() / 1'000'000;
    int duringTheDay = 0;
    std::vector<std::int64_t> afterTheDay;
    for (std::size_t c = 1; c < calls.size(); ++c) {
        const Call& call = calls[c];
        SCOPED_TRACE(c);
        ASSERT_TRUE(call.newestBefore);
        if (call.startUtc >= dayEndUtc) {
            afterTheDay.push_back(call.startUtc);
            continue;
        }
        // An age after the newest record, within a few report periods.
        ++duringTheDay;
        EXPECT_GE(call.startUtc, *call.newestBefore + ageSeconds);
        EXPECT_LE(call.startUtc, *call.newestBefore + ageSeconds + 10);
    }
    EXPECT_GE(duringTheDay, 20);
    // Nothing new after the day: a few calls, then an hour between calls,
    // not one a minute.
    ASSERT_GE(afterTheDay.size(), 3U);
    EXPECT_LE(afterTheDay.size(), 20U);
    EXPECT_GE(afterTheDay.back() - afterTheDay[afterTheDay.size() - 2], ageSeconds);
}

// With a short age, the newest record stored is soon older than the age
// again after a visit, since the chunk the logger still writes into is
// fetched but stored only when the logger has gone past it. The station
// calls again when, by the logger's pace so far, there is more to store:
// seldom for nothing, and not much later than the age rule and that allow.
TEST(StationHerd, ALoggerIsNotCalledForNothingBeforeItsChunkIsFull)
{
    SimulatedHerd::Settings settings;
    settings.loggers = 2; // one deployed, one unknown
    settings.days = 1;
    settings.alwaysInRange = true;
    settings.intervalSteps = 8; // a record every 2 minutes: a chunk in about 15
    settings.erasedLogger = -1;
    settings.dropPerMille = 0;
    StationFixture fixture(settings);
    fixture.config.dataAgeHours = 0.25;
    fixture.runUntil(fixture.herd->endUs());

    const auto& logger = fixture.herd->loggers().front();
    const auto& session = logger.sessions.front();
    // The world time of record r, and where its own bytes end (the heart
    // beats after it, all below 0xAA, need not have come for the store to
    // hold it).
    const auto recordTime = [&](std::size_t r) {
        return session.startWorld + static_cast<std::int64_t>(r + 1) * session.intervalSeconds;
    };
    std::vector<std::int64_t> ownEnds;
    for (std::size_t r = 0, from = 0; r < session.recordEnds.size(); ++r) {
        std::size_t end = session.recordEnds[r];
        while (end > from && session.memory[end - 1] != 0xAA)
            --end;
        ownEnds.push_back(static_cast<std::int64_t>(end));
        from = session.recordEnds[r];
    }
    int calls = 0;
    int forNothing = 0;
    std::int64_t late = 0;
    std::optional<std::int64_t> storedBefore;
    for (const Station::Visit& visit : fixture.visits) {
        if (visit.loggerId != logger.loggerId)
            continue;
        SCOPED_TRACE(calls);
        ++calls;
        if (visit.bytes == 0)
            ++forNothing;
        if (storedBefore) {
            // Due by the age rule: the newest record stored an age old.
            std::size_t newest = 0;
            while (newest + 1 < ownEnds.size() && ownEnds[newest + 1] <= *storedBefore)
                ++newest;
            const std::int64_t dueWorld = recordTime(newest) + 15 * 60;
            // And more to store: the logger past the chunk after what was
            // stored.
            std::size_t past = 0;
            while (past < session.recordEnds.size() &&
                   static_cast<std::int64_t>(session.recordEnds[past]) <= *storedBefore + 100)
                ++past;
            ASSERT_LT(past, session.recordEnds.size());
            late = std::max(late, fixture.herd->worldAt(visit.startUs) -
                                      std::max(dueWorld, recordTime(past)));
        }
        storedBefore = visit.storedCount;
    }
    EXPECT_GE(calls, 30);
    // Its pace is an average and it records in steps: a call may come a
    // record early (and bring nothing) or a record late, no more.
    EXPECT_LE(forNothing * 3, calls) << forNothing << " of " << calls << " calls brought nothing";
    EXPECT_LE(late, session.intervalSeconds + 10);
}
