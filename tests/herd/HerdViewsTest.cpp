#include "tests/herd/HerdFixture.h"

#include "tests/support/StreamBuilder.h"

#include <set>

namespace {

const QDateTime March(QDate(2024, 3, 1), QTime(6, 0, 0));

} // namespace

TEST_P(HerdStoreTest, RecordsBeforeTheFirstTimestampAreCountedButKeptOffTheTimeline)
{
    // Three records and a heart-rate group before any timestamp (the
    // decoder dates them from the PC's clock), then a dated part.
    StreamBuilder stream;
    stream.record(9800, 3000, 100, 1, 2).bytes({70, 71, 72}).record(9810, 3000, 100, 1, 2);
    stream.record(9820, 3000, 100, 1, 2).timestamp(0, 0, 8, 1, 3, 24);
    for (int i = 0; i < 50; ++i)
        stream.record(9900 + i, 3100, 200, 2, 3).bytes({80, 81});
    stream.bytes({0xA0}); // the next record has begun when the download ends
    const DataDocument document = stream.document(7, 4);
    ASSERT_TRUE(DataFile::save(path(QStringLiteral("early.bin")), document));
    const ImportResult r = import(path(QStringLiteral("early.bin")));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.records, 53U);
    EXPECT_EQ(r.newRecords, 53U);
    EXPECT_EQ(r.undatedRecords, 3U);
    const HerdTimeline t = *store->timeline(onlyAnimal().id);
    ASSERT_EQ(t.recordCount(), 50U);
    EXPECT_EQ(t.body.front(), 9900);
    // 08:01 by the logger, an hour ahead of UTC.
    EXPECT_EQ(t.recordUtc.front(), CivilTime::fromFields(2024, 3, 1, 7, 1, 0).seconds());
    EXPECT_EQ(t.groupCount(), 50U);
    EXPECT_EQ(t.values.size(), 100U);
    // Imported again, all 53 are already there.
    const ImportResult again = import(path(QStringLiteral("early.bin")));
    EXPECT_EQ(again.alreadyStored(), 53U);
}

TEST_P(HerdStoreTest, TheViewsTellWhatIsStoredOfASessionAndWhoWearsWhichLogger)
{
    const LoggerSession session(12, 7, March, 90'000, 1);
    const LoggerSession other(14, 9, March.addDays(1), 30'000, 2);
    ASSERT_TRUE(import(session.save(path(QStringLiteral("a.bin")), 60'000)).ok());
    ASSERT_TRUE(import(other.save(path(QStringLiteral("b.bin")), 30'000)).ok());

    // The logger's memory now holds 90,000 bytes of the same session, of
    // which the store has 60,000; another session of it is unknown.
    const SessionCoverage have = store->sessionCoverage(12, session.header(90'000));
    EXPECT_TRUE(have.known);
    EXPECT_EQ(have.storedBytes, 60'000);
    LoggerSession erased = session;
    erased.start = March.addDays(40);
    EXPECT_FALSE(store->sessionCoverage(12, erased.header(100)).known);

    QString error;
    ASSERT_TRUE(store->renameAnimal(QStringLiteral("Implant 7 / Logger 12"),
                                    QStringLiteral("Berta"), &error));
    const std::vector<KnownLogger> loggers = store->knownLoggers();
    ASSERT_EQ(loggers.size(), 2U);
    EXPECT_EQ(loggers[0].loggerId, 12);
    EXPECT_EQ(loggers[0].implantId, 7);
    EXPECT_EQ(loggers[0].animal, QStringLiteral("Berta"));
    EXPECT_EQ(loggers[1].loggerId, 14);
    EXPECT_EQ(loggers[1].implantId, 9);

    // The herd table's row.
    const AnimalRow berta = *store->animal(QStringLiteral("Berta"));
    const DeploymentRow* now = berta.currentDeployment();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->loggerId, 12);
    EXPECT_TRUE(berta.lastDownloadUtc.has_value());
    const HerdTimeline t = *store->timeline(berta.id);
    EXPECT_EQ(berta.dataUntilUtc, t.recordUtc.back());
    std::set<std::int64_t> days;
    for (const std::int64_t u : t.recordUtc)
        days.insert(store->zone().localDay(u));
    EXPECT_EQ(berta.daysCovered, static_cast<std::int64_t>(days.size()));
    EXPECT_TRUE(berta.latestBodyRaw.has_value());
    EXPECT_FALSE(berta.automatic);
    EXPECT_TRUE(store->animal(QStringLiteral("Implant 9 / Logger 14"))->automatic);

    // A span of the timeline: only its records, the boundaries within it.
    const std::int64_t from = t.recordUtc[100];
    const std::int64_t to = t.recordUtc[200];
    const HerdTimeline part = *store->timeline(berta.id, from, to);
    EXPECT_EQ(part.recordCount(), 101U);
    EXPECT_EQ(part.recordUtc.front(), from);
    EXPECT_TRUE(part.boundaries.empty());
}
