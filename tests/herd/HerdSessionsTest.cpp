#include "tests/herd/HerdFixture.h"

#include "data/RecordIndex.h"

#include <QFile>

namespace {

const QDateTime March(QDate(2024, 3, 1), QTime(6, 0, 0));

// The records a download holds by itself, decoded directly.
RecordIndex decoded(const DataDocument& document)
{
    return RecordIndex(document, CivilTime::fromFields(2024, 1, 1, 0, 0, 0));
}

// The timeline must hold exactly the download's records and heart-rate
// values, in its order, with the logger's times as read.
void expectTimelineIs(const HerdTimeline& t, const RecordIndex& expected)
{
    ASSERT_EQ(t.recordCount(), expected.completeRecords());
    for (std::size_t i = 0; i < t.recordCount(); ++i) {
        ASSERT_EQ(t.recordLoggerTime[i], expected.recordTime(i)) << "record " << i;
        ASSERT_EQ(t.body[i], expected.bodyRaw(i)) << "record " << i;
        ASSERT_EQ(t.collar[i], expected.collarRaw(i));
        ASSERT_EQ(t.activity[i], expected.activity(i));
        ASSERT_EQ(t.headDown[i], expected.headDown(i));
        ASSERT_EQ(t.headChanges[i], expected.headChanges(i));
    }
    ASSERT_EQ(t.groupCount(), expected.groupCount());
    for (std::size_t g = 0; g < t.groupCount(); ++g) {
        const auto want = expected.groupValues(g);
        ASSERT_EQ(t.groupEnd(g) - t.groupStart[g], want.size()) << "group " << g;
        ASSERT_TRUE(std::equal(want.begin(), want.end(), t.values.begin() + t.groupStart[g]));
        ASSERT_EQ(t.groupLoggerTime[g], expected.groupTime(g));
    }
    ASSERT_EQ(t.values.size(), expected.heartRateValueCount());
}

HerdTimeline timelineOf(HerdStore& store, const AnimalRow& animal)
{
    const auto t = store.timeline(animal.id);
    EXPECT_TRUE(t) << store.lastError().toStdString();
    return t.value_or(HerdTimeline{});
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, HerdStoreTest, ::testing::ValuesIn(herdTestBackends()),
                         herdBackendName);

TEST_P(HerdStoreTest, TheSameFileTwiceIsStoredOnce)
{
    const LoggerSession session(12, 7, March, 200'000);
    const QString file = session.save(path(QStringLiteral("Cow12.bin")), 200'000);
    const RecordIndex expected = decoded(session.download(200'000));

    const ImportResult first = import(file);
    ASSERT_EQ(first.outcome, ImportResult::Outcome::Imported) << first.message.toStdString();
    EXPECT_EQ(first.records, expected.completeRecords());
    EXPECT_EQ(first.newRecords, expected.completeRecords());
    EXPECT_EQ(first.animalsCreated, QStringList{QStringLiteral("Implant 7 / Logger 12")});

    const ImportResult second = import(file);
    EXPECT_EQ(second.outcome, ImportResult::Outcome::AlreadyStored);
    EXPECT_EQ(second.newRecords, 0U);
    EXPECT_EQ(second.alreadyStored(), expected.completeRecords());
    EXPECT_EQ(store->downloads().size(), 1U);

    const AnimalRow cow = onlyAnimal();
    EXPECT_EQ(cow.name, QStringLiteral("Implant 7 / Logger 12"));
    ASSERT_EQ(cow.deployments.size(), 1U);
    EXPECT_FALSE(cow.deployments[0].toUtc);
    EXPECT_EQ(cow.deployments[0].records, static_cast<std::int64_t>(expected.completeRecords()));
    expectTimelineIs(timelineOf(*store, cow), expected);
}

TEST_P(HerdStoreTest, GrowingDownloadsOfOneSessionAddOnlyWhatIsNew)
{
    // Cut anywhere, also inside records and heart-rate groups and exactly
    // at block ends.
    const LoggerSession session(12, 7, March, 600'000);
    const std::vector<std::size_t> sizes{100'003, 131'072, 131'073, 250'001, 600'000};
    std::size_t storedBefore = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QString file = session.save(path(QStringLiteral("d%1.bin").arg(i)), sizes[i]);
        const ImportResult r = import(file);
        ASSERT_EQ(r.outcome, ImportResult::Outcome::Imported) << r.message.toStdString();
        const std::size_t records = decoded(session.download(sizes[i])).completeRecords();
        EXPECT_EQ(r.records, records);
        EXPECT_EQ(r.newRecords, records - storedBefore) << "download " << i;
        storedBefore = records;
    }
    const AnimalRow cow = onlyAnimal();
    const HerdTimeline t = timelineOf(*store, cow);
    expectTimelineIs(t, decoded(session.download(600'000)));
    // One session start, and an end for every download.
    const auto count = [&t](HerdTimeline::Boundary::Kind kind) {
        return std::count_if(t.boundaries.begin(), t.boundaries.end(),
                             [kind](const auto& b) { return b.kind == kind; });
    };
    EXPECT_EQ(count(HerdTimeline::Boundary::Kind::SessionStart), 1);
    EXPECT_EQ(count(HerdTimeline::Boundary::Kind::DownloadEnd),
              static_cast<std::ptrdiff_t>(sizes.size()));

    // Earlier downloads imported again afterwards bring nothing and are
    // not refused.
    const LoggerSession same(12, 7, March, 600'000);
    const ImportResult late = import(same.save(path(QStringLiteral("late.bin")), 70'000));
    EXPECT_EQ(late.outcome, ImportResult::Outcome::Imported) << late.message.toStdString();
    EXPECT_EQ(late.newRecords, 0U);
    expectTimelineIs(timelineOf(*store, cow), decoded(session.download(600'000)));
}

TEST_P(HerdStoreTest, ALongerDownloadFirstLeavesNothingForAShorterOne)
{
    const LoggerSession session(12, 7, March, 300'000);
    ASSERT_TRUE(import(session.save(path(QStringLiteral("long.bin")), 300'000)).ok());
    const ImportResult shorter = import(session.save(path(QStringLiteral("short.bin")), 150'007));
    ASSERT_EQ(shorter.outcome, ImportResult::Outcome::Imported) << shorter.message.toStdString();
    EXPECT_EQ(shorter.newRecords, 0U);
    EXPECT_EQ(shorter.alreadyStored(), shorter.records);
    expectTimelineIs(timelineOf(*store, onlyAnimal()), decoded(session.download(300'000)));
}

TEST_P(HerdStoreTest, ANewSessionAfterAnEraseIsStoredBesideTheOld)
{
    const LoggerSession before(12, 7, March, 120'000, 1);
    const LoggerSession after(12, 7, March.addDays(30), 90'000, 2);
    const ImportResult a = import(before.save(path(QStringLiteral("a.bin")), 120'000));
    const ImportResult b = import(after.save(path(QStringLiteral("b.bin")), 90'000));
    ASSERT_TRUE(a.ok() && b.ok()) << b.message.toStdString();
    EXPECT_NE(a.sessionId, b.sessionId);
    EXPECT_EQ(b.newRecords, b.records);
    // The same logger and implant: the same animal, both sessions.
    const AnimalRow cow = onlyAnimal();
    const HerdTimeline t = timelineOf(*store, cow);
    EXPECT_EQ(t.recordCount(), a.records + b.records);
    EXPECT_EQ(t.segments.size(), 2U);
    EXPECT_EQ(std::count_if(t.boundaries.begin(), t.boundaries.end(),
                            [](const auto& x) {
                                return x.kind == HerdTimeline::Boundary::Kind::SessionStart;
                            }),
              2);
    EXPECT_TRUE(std::is_sorted(t.recordUtc.begin(), t.recordUtc.end()));
}

TEST_P(HerdStoreTest, ADownloadWhosePrefixDisagreesIsRefusedWhole)
{
    const LoggerSession session(12, 7, March, 400'000);
    const ImportResult first = import(session.save(path(QStringLiteral("first.bin")), 300'000));
    ASSERT_TRUE(first.ok());
    const std::size_t stored = first.records;

    struct Case {
        const char* what;
        std::size_t bytes;
        std::size_t changedAt; // stream offset of the changed byte
    };
    // A longer download changed early, in a whole stored chunk; a shorter
    // one changed inside its last, partly stored chunk (where only its
    // records can be compared); a longer one changed in the stored tail.
    const std::vector<Case> cases{{"longer, changed early", 400'000, 10'000},
                                  {"shorter, changed in its last chunk", 150'000, 149'800},
                                  {"longer, changed in the stored tail", 400'000, 299'500}};
    for (const Case& c : cases) {
        LoggerSession changed = session;
        // A byte of a record's body temperature near the offset.
        std::size_t at = c.changedAt;
        while (changed.memory[at] != 0xA0)
            ++at;
        changed.memory[at + 2] ^= 0x01;
        ASSERT_LT(at + 13, c.bytes) << c.what;
        const QString file = changed.save(path(QStringLiteral("changed.bin")), c.bytes);
        const ImportResult r = import(file);
        EXPECT_EQ(r.outcome, ImportResult::Outcome::Refused) << c.what;
        EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(path(QStringLiteral("first.bin")))))
            << c.what << ": " << r.message.toStdString();
        EXPECT_EQ(store->downloads().size(), 1U) << c.what;
        EXPECT_EQ(onlyAnimal().deployments.at(0).records, static_cast<std::int64_t>(stored));
    }
    expectTimelineIs(timelineOf(*store, onlyAnimal()), decoded(session.download(300'000)));
}

TEST_P(HerdStoreTest, ABaseStationFileAndACableFileOfOneSessionAreMerged)
{
    const LoggerSession session(12, 7, March, 500'000);
    // The base station's repository file: the status read through the base
    // station, its used-memory field the bytes stored so far.
    const QString base = path(QStringLiteral("Downloads/DldImpID7LogID12.bin"));
    session.save(base, 500'000, March.addDays(20));
    const QString cable =
        session.save(path(QStringLiteral("ReadData/cable.bin")), 300'000, March.addDays(12));
    ImportOptions fromBase;
    fromBase.source = DownloadSource::BaseStation;
    ImportOptions fromCable;
    fromCable.source = DownloadSource::Cable;
    const ImportResult c = import(cable, fromCable);
    const ImportResult b = import(base, fromBase);
    ASSERT_TRUE(c.ok() && b.ok()) << b.message.toStdString();
    EXPECT_EQ(c.sessionId, b.sessionId);
    EXPECT_EQ(b.newRecords, b.records - c.records);
    const auto downloads = store->downloads();
    ASSERT_EQ(downloads.size(), 2U);
    EXPECT_EQ(downloads[0].source, DownloadSource::Cable);
    EXPECT_EQ(downloads[1].source, DownloadSource::BaseStation);
    expectTimelineIs(timelineOf(*store, onlyAnimal()), decoded(session.download(500'000)));
}

TEST_P(HerdStoreTest, FilesThatAreNoDataFilesOrNameAnotherImplantAreRefused)
{
    QFile text(path(QStringLiteral("notes.bin")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a data file\n");
    text.close();
    const ImportResult notData = import(text.fileName());
    EXPECT_EQ(notData.outcome, ImportResult::Outcome::Refused);
    EXPECT_EQ(notData.message, QStringLiteral("Error: Unsupported file type!"));

    const LoggerSession session(12, 7, March, 60'000);
    ASSERT_TRUE(import(session.save(path(QStringLiteral("a.bin")), 50'000)).ok());
    LoggerSession other = session;
    other.implantId = 9;
    const ImportResult r = import(other.save(path(QStringLiteral("b.bin")), 60'000));
    EXPECT_EQ(r.outcome, ImportResult::Outcome::Refused);
    EXPECT_TRUE(r.message.contains(QStringLiteral("implant 9"))) << r.message.toStdString();
    EXPECT_EQ(store->downloads().size(), 1U);
}
