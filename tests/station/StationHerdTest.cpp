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
