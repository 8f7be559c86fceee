#include "tests/herd/HerdFixture.h"

#include "data/FeverEpisodes.h"
#include "data/RecordIndex.h"

#include <map>

namespace {

const QDateTime March(QDate(2024, 3, 1), QTime(6, 0, 0));
constexpr std::int64_t Winter = 3600; // Europe/Berlin in March before the 31st

// Seconds since 1970 of a logger (or local) time, taken as UTC.
std::int64_t seconds(const QDateTime& t)
{
    return CivilTime::fromDateTime(t).seconds();
}

std::size_t bytesFor(int days)
{
    return static_cast<std::size_t>(days) * 1440 * 17; // a record a minute
}

std::optional<AnimalRow> find(HerdStore& store, const QString& name)
{
    return store.animal(name);
}

} // namespace

TEST_P(HerdStoreTest, ACollarMovedToAnotherCowTakesItsRecordsAlongFromTheMove)
{
    const LoggerSession session(12, 7, March, bytesFor(10));
    ASSERT_TRUE(import(session.save(path(QStringLiteral("first.bin")), bytesFor(5))).ok());
    QString error;
    ASSERT_TRUE(store->renameAnimal(QStringLiteral("Implant 7 / Logger 12"),
                                    QStringLiteral("Berta"), &error));
    ASSERT_TRUE(store->addAnimal(QStringLiteral("Clara"), &error));
    // The collar went from Berta to Clara on the fourth at noon.
    const std::int64_t move = seconds(QDateTime(QDate(2024, 3, 4), QTime(12, 0))) - Winter;
    QStringList changes;
    ASSERT_TRUE(store->startDeployment(QStringLiteral("Clara"), 12, 7, move, std::nullopt, &error,
                                       &changes))
        << error.toStdString();
    EXPECT_EQ(changes.size(), 2);
    // Later data of the collar go to Clara; no animal is made for them.
    const ImportResult later =
        import(session.save(path(QStringLiteral("later.bin")), bytesFor(10)));
    ASSERT_TRUE(later.ok());
    EXPECT_TRUE(later.animalsCreated.isEmpty());

    const AnimalRow berta = *find(*store, QStringLiteral("Berta"));
    const AnimalRow clara = *find(*store, QStringLiteral("Clara"));
    ASSERT_EQ(berta.deployments.size(), 1U);
    EXPECT_EQ(berta.deployments[0].toUtc, move);
    const HerdTimeline b = *store->timeline(berta.id);
    const HerdTimeline c = *store->timeline(clara.id);
    ASSERT_GT(b.recordCount(), 0U);
    ASSERT_GT(c.recordCount(), 0U);
    EXPECT_LT(b.recordUtc.back(), move);
    EXPECT_GE(c.recordUtc.front(), move);
    EXPECT_EQ(b.recordCount() + c.recordCount(), later.records);
    EXPECT_EQ(static_cast<std::size_t>(berta.deployments[0].records), b.recordCount());
    EXPECT_EQ(static_cast<std::size_t>(clara.deployments[0].records), c.recordCount());

    // The day of the move is split between them in the daily summaries.
    const std::int64_t day = store->zone().localDay(move);
    std::map<std::int64_t, std::int64_t> records;
    for (const DaySummary& s : store->daySummaries(day, day))
        records[s.animalId] = s.records;
    EXPECT_EQ(records[berta.id], 12 * 60);
    EXPECT_EQ(records[clara.id], 12 * 60);

    // The collar, given implant 9 and started again, is another animal's
    // until the user says whose.
    const LoggerSession next(12, 9, March.addDays(12), 20'000, 3);
    const ImportResult n = import(next.save(path(QStringLiteral("next.bin")), 20'000));
    EXPECT_EQ(n.animalsCreated, QStringList{QStringLiteral("Implant 9 / Logger 12")});
}

TEST_P(HerdStoreTest, AnAnimalAnImportMadeGivesWayToTheDeploymentTheUserStates)
{
    const LoggerSession session(12, 7, March, bytesFor(3));
    ASSERT_TRUE(import(session.save(path(QStringLiteral("a.bin")), bytesFor(3))).ok());
    QString error;
    ASSERT_TRUE(store->addAnimal(QStringLiteral("Berta"), &error));
    // Deployed the evening before the first record.
    ASSERT_TRUE(store->startDeployment(QStringLiteral("Berta"), 12, 7, seconds(March) - 12 * 3600,
                                       std::nullopt, &error))
        << error.toStdString();
    const auto animals = store->animals();
    ASSERT_EQ(animals.size(), 1U);
    EXPECT_EQ(animals[0].name, QStringLiteral("Berta"));
    ASSERT_EQ(animals[0].deployments.size(), 1U);
    EXPECT_EQ(static_cast<std::int64_t>(store->timeline(animals[0].id)->recordCount()),
              animals[0].deployments[0].records);
    EXPECT_EQ(animals[0].deployments[0].records,
              static_cast<std::int64_t>(
                  RecordIndex(session.download(bytesFor(3)), CivilTime()).completeRecords()));

    // A deployment the user made does not give way: the user ends it first.
    ASSERT_TRUE(store->addAnimal(QStringLiteral("Clara"), &error));
    EXPECT_FALSE(store->startDeployment(QStringLiteral("Clara"), 12, 7, seconds(March) - 24 * 3600,
                                        std::nullopt, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Berta"))) << error.toStdString();
    EXPECT_FALSE(store->startDeployment(QStringLiteral("Nobody"), 12, 7, 0, std::nullopt, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Nobody")));
}

TEST_P(HerdStoreTest, MergingTwoAnimalsJoinsTheirRecordsAndDeployments)
{
    const LoggerSession first(12, 7, March, bytesFor(2), 1);
    const LoggerSession second(14, 8, March.addDays(3), bytesFor(2), 2);
    ASSERT_TRUE(import(first.save(path(QStringLiteral("a.bin")), bytesFor(2))).ok());
    ASSERT_TRUE(import(second.save(path(QStringLiteral("b.bin")), bytesFor(2))).ok());
    QString error;
    ASSERT_TRUE(store->renameAnimal(QStringLiteral("Implant 7 / Logger 12"),
                                    QStringLiteral("Berta"), &error));
    ASSERT_TRUE(store->setEarTag(QStringLiteral("Implant 8 / Logger 14"),
                                 QStringLiteral("DE 01 234"), &error));
    ASSERT_TRUE(store->setNotes(QStringLiteral("Berta"), QStringLiteral("lame left hind"), &error));
    ASSERT_TRUE(store->setNotes(QStringLiteral("Implant 8 / Logger 14"),
                                QStringLiteral("calved 2024-02-20"), &error));
    const std::size_t before =
        store->timeline(find(*store, QStringLiteral("Berta"))->id)->recordCount() +
        store->timeline(find(*store, QStringLiteral("Implant 8 / Logger 14"))->id)->recordCount();

    ASSERT_TRUE(store->mergeAnimals(QStringLiteral("Implant 8 / Logger 14"),
                                    QStringLiteral("Berta"), &error))
        << error.toStdString();
    const auto animals = store->animals();
    ASSERT_EQ(animals.size(), 1U);
    const AnimalRow& berta = animals[0];
    EXPECT_EQ(berta.earTag, QStringLiteral("DE 01 234"));
    EXPECT_EQ(berta.notes, QStringLiteral("lame left hind\ncalved 2024-02-20"));
    EXPECT_EQ(berta.deployments.size(), 2U);
    const HerdTimeline t = *store->timeline(berta.id);
    EXPECT_EQ(t.recordCount(), before);
    EXPECT_TRUE(std::is_sorted(t.recordUtc.begin(), t.recordUtc.end()));
    std::int64_t summed = 0;
    for (const DaySummary& s : store->daySummaries(0, 100'000))
        summed += s.records;
    EXPECT_EQ(summed, static_cast<std::int64_t>(before));
    EXPECT_FALSE(store->mergeAnimals(QStringLiteral("Berta"), QStringLiteral("Berta"), &error));
}

TEST_P(HerdStoreTest, DailySummariesAgreeWithTheRecordsThemselves)
{
    // A fortnight with a long fever and a short one, in winter time.
    LoggerStreamGenerator generator(March, 4, 5);
    generator.addFever(March.addDays(4), 20, 1.8);
    generator.addFever(March.addDays(9).addSecs(-4 * 3600), 12, 1.6);
    LoggerSession session(12, 7, March, 10);
    session.memory = generator.generate(bytesFor(14));
    const DataDocument document = session.download(session.memory.size());
    ASSERT_TRUE(import(session.save(path(QStringLiteral("a.bin")), session.memory.size())).ok());

    // The same figures worked out from the decoded download: the logger's
    // clock runs an hour ahead of UTC all along, and days are Berlin's.
    const RecordIndex index(document, CivilTime::fromFields(2024, 1, 1, 0, 0, 0));
    struct Day {
        std::int64_t records = 0, readings = 0, sum = 0, activity = 0;
        int min = INT_MAX, max = INT_MIN, fevers = 0;
    };
    std::map<std::int64_t, Day> expected;
    const auto dayOf = [&](std::int64_t loggerTime) {
        return store->zone().localDay(loggerTime - Winter);
    };
    for (std::size_t i = 0; i < index.completeRecords(); ++i) {
        Day& d = expected[dayOf(index.recordTime(i))];
        ++d.records;
        d.activity += index.activity(i);
        if (index.bodyRaw(i) > 0) {
            ++d.readings;
            d.sum += index.bodyRaw(i);
            d.min = std::min<int>(d.min, index.bodyRaw(i));
            d.max = std::max<int>(d.max, index.bodyRaw(i));
        }
    }
    const auto episodes = FeverEpisodes::find(index);
    ASSERT_EQ(episodes.size(), 2U);
    for (const FeverEpisode& e : episodes)
        ++expected[dayOf(e.start)].fevers;

    const auto summaries = store->daySummaries(0, 100'000);
    ASSERT_EQ(summaries.size(), expected.size());
    for (const DaySummary& s : summaries) {
        const Day& d = expected[s.day];
        EXPECT_EQ(s.records, d.records) << s.day;
        EXPECT_EQ(s.bodyReadings, d.readings);
        EXPECT_EQ(s.bodySumRaw, d.sum);
        EXPECT_EQ(s.bodyMinRaw, d.min);
        EXPECT_EQ(s.bodyMaxRaw, d.max);
        EXPECT_EQ(s.activitySum, d.activity);
        EXPECT_EQ(s.feverEpisodes, d.fevers) << s.day;
    }
    const AnimalRow cow = onlyAnimal();
    EXPECT_EQ(cow.daysCovered, static_cast<std::int64_t>(expected.size()));
    std::size_t latest = index.completeRecords() - 1;
    while (index.bodyRaw(latest) <= 0)
        --latest;
    EXPECT_EQ(cow.latestBodyRaw, index.bodyRaw(latest));
    EXPECT_EQ(cow.latestBodyUtc, index.recordTime(latest) - Winter);
}
