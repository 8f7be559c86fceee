#include "tests/herd/HerdFixture.h"

#include "herd/HerdOverview.h"
#include "herd/StoreConnection.h"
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

// The herd window's map, cell by cell, from daily summaries written straight
// into the store: each value in its animal's row and its day's column (the
// animals' IDs not in the order of their names), a deployment's day without
// a body temperature grey unless the animal's other logger had one that
// day, two loggers' days together (the higher temperature, the fevers
// added, up to 255), a temperature below zero kept, days outside the span
// left out.
TEST_P(HerdStoreTest, TheOverviewPutsEachDaysHighestTemperatureInItsAnimalsCell)
{
    constexpr std::int64_t D = 19800;
    constexpr std::int16_t Gap = HerdOverview::Gap;
    {
        QString error;
        const auto location = StoreLocation::parse(url(), &error);
        ASSERT_TRUE(location) << error.toStdString();
        auto db = StoreConnection::open(*location, false, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(db->beginWrite());
        // (ID, name): Anna, Berta and Clara in rows 0, 1 and 2.
        const std::pair<int, const char*> animals[] = {{3, "Anna"}, {1, "Berta"}, {2, "Clara"}};
        auto animal = db->bulkInsert(QStringLiteral("animal"),
                                     {QStringLiteral("id"), QStringLiteral("name"),
                                      QStringLiteral("ear_tag"), QStringLiteral("notes"),
                                      QStringLiteral("created_utc"), QStringLiteral("automatic")},
                                     {});
        ASSERT_TRUE(animal);
        for (const auto& [id, name] : animals) {
            HerdStatement& r = animal->row();
            r.bindInt(1, id);
            r.bindText(2, QString::fromLatin1(name));
            r.bindText(3, {});
            r.bindText(4, {});
            r.bindInt(5, 0);
            r.bindInt(6, 0);
            ASSERT_TRUE(animal->add());
        }
        ASSERT_TRUE(animal->finish()) << db->errorText().toStdString();
        // (deployment, animal): Anna wore loggers 10 and 11, Berta 12, Clara 13.
        const std::pair<int, int> deployments[] = {{10, 3}, {11, 3}, {12, 1}, {13, 2}};
        auto deployment = db->bulkInsert(
            QStringLiteral("deployment"),
            {QStringLiteral("id"), QStringLiteral("animal_id"), QStringLiteral("logger_id"),
             QStringLiteral("implant_id"), QStringLiteral("from_utc"),
             QStringLiteral("from_automatic"), QStringLiteral("records"), QStringLiteral("days")},
            {});
        ASSERT_TRUE(deployment);
        for (const auto& [id, animalId] : deployments) {
            HerdStatement& r = deployment->row();
            r.bindInt(1, id);
            r.bindInt(2, animalId);
            r.bindInt(3, id);
            r.bindInt(4, id + 100);
            r.bindInt(5, (D - 2) * 86400);
            r.bindInt(6, 0);
            r.bindInt(7, 0);
            r.bindInt(8, 0);
            ASSERT_TRUE(deployment->add());
        }
        ASSERT_TRUE(deployment->finish()) << db->errorText().toStdString();
        struct Day {
            std::int64_t day;
            int deployment;
            std::optional<int> bodyMax; // none: no body temperature that day
            int fevers;
        };
        const Day days[] = {
            {D, 10, 9900, 0},
            {D + 1, 10, 10300, 1},
            {D + 2, 10, std::nullopt, 0},
            {D + 3, 10, -300, 0},
            {D + 4, 10, 9800, 200},
            {D + 1, 11, 10100, 2},
            {D + 2, 11, std::nullopt, 1},
            {D + 4, 11, 9950, 100},
            {D - 1, 12, 12000, 5},
            {D, 12, 9600, 0},
            {D + 2, 12, 10500, 1},
            {D + 5, 12, 12500, 7},
        };
        auto summary = db->bulkInsert(
            QStringLiteral("day_summary"),
            {QStringLiteral("day"), QStringLiteral("deployment_id"), QStringLiteral("records"),
             QStringLiteral("body_count"), QStringLiteral("body_min"), QStringLiteral("body_max"),
             QStringLiteral("body_sum"), QStringLiteral("activity_sum"),
             QStringLiteral("reading_hours"), QStringLiteral("record_hours"),
             QStringLiteral("fever_episodes"), QStringLiteral("first_utc"),
             QStringLiteral("last_utc")},
            {});
        ASSERT_TRUE(summary);
        for (const Day& d : days) {
            HerdStatement& r = summary->row();
            r.bindInt(1, d.day);
            r.bindInt(2, d.deployment);
            r.bindInt(3, 100);
            r.bindInt(4, d.bodyMax ? 100 : 0);
            r.bindOptional(5, d.bodyMax ? std::optional<std::int64_t>(*d.bodyMax - 500)
                                        : std::nullopt);
            r.bindOptional(6, d.bodyMax);
            r.bindInt(7, d.bodyMax ? 100 * (*d.bodyMax - 200) : 0);
            r.bindInt(8, 0);
            r.bindInt(9, d.bodyMax ? 0xFFFFFF : 0);
            r.bindInt(10, 0xFFFFFF);
            r.bindInt(11, d.fevers);
            r.bindInt(12, d.day * 86400);
            r.bindInt(13, d.day * 86400 + 86340);
            ASSERT_TRUE(summary->add());
        }
        ASSERT_TRUE(summary->finish()) << db->errorText().toStdString();
        ASSERT_TRUE(db->commit()) << db->errorText().toStdString();
    }

    struct Span {
        std::int64_t from;
        std::int64_t to;
        // Per animal in name order, per day of the span.
        std::vector<std::vector<std::int16_t>> max;
        std::vector<std::vector<int>> fevers;
    };
    const Span spans[] = {
        {D,
         D + 4,
         {{9900, 10300, Gap, -300, 9950}, {9600, Gap, 10500, Gap, Gap}, {Gap, Gap, Gap, Gap, Gap}},
         {{0, 3, 1, 0, 255}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}}},
        {D + 1,
         D + 3,
         {{10300, Gap, -300}, {Gap, 10500, Gap}, {Gap, Gap, Gap}},
         {{3, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
    };
    for (const Span& span : spans) {
        SCOPED_TRACE(span.from - D);
        QString error;
        const HerdOverview overview = HerdOverview::read(*store, span.from, span.to, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(overview.animals.size(), 3U);
        EXPECT_EQ(overview.animals[0].name, QStringLiteral("Anna"));
        EXPECT_EQ(overview.animals[1].name, QStringLiteral("Berta"));
        EXPECT_EQ(overview.animals[2].name, QStringLiteral("Clara"));
        ASSERT_EQ(overview.firstDay, span.from);
        ASSERT_EQ(overview.dayCount, span.to - span.from + 1);
        for (std::size_t a = 0; a < 3; ++a)
            for (std::int64_t day = span.from; day <= span.to; ++day) {
                const auto i = static_cast<std::size_t>(day - span.from);
                EXPECT_EQ(overview.cell(a, day), span.max[a][i])
                    << "animal " << a << ", day " << day - D;
                EXPECT_EQ(
                    overview.feverEpisodes[a * static_cast<std::size_t>(overview.dayCount) + i],
                    span.fevers[a][i])
                    << "animal " << a << ", day " << day - D;
            }
    }
}
