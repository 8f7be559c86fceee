#include "tests/herd/HerdFixture.h"

#include <QTimeZone>

namespace {

std::int64_t seconds(const QDateTime& t)
{
    return CivilTime::fromDateTime(t).seconds();
}

std::size_t bytesFor(int days)
{
    return static_cast<std::size_t>(days) * 1440 * 17;
}

} // namespace

TEST_P(HerdStoreTest, ALoggerKeepsTheUtcOffsetItWasStartedWithAcrossDaylightSavingChanges)
{
    // Started in summer time, downloaded in winter time; started in winter
    // time, downloaded in summer time. The logger's clock never changes by
    // an hour: every record is its clock minus the offset at the start,
    // and days are the herd's local days (of 25 and 23 hours).
    struct Case {
        QDateTime start;
        std::int64_t offset;
        QDate changeDay;
        int changeDayHours;
    };
    const std::vector<Case> cases{
        {QDateTime(QDate(2024, 10, 20), QTime(6, 0)), 7200, QDate(2024, 10, 27), 25},
        {QDateTime(QDate(2024, 3, 25), QTime(6, 0)), 3600, QDate(2024, 3, 31), 23}};
    int logger = 20;
    for (const Case& c : cases) {
        const LoggerSession session(++logger, 7, c.start, bytesFor(10));
        const ImportResult r =
            import(session.save(path(QStringLiteral("dst%1.bin").arg(logger)), bytesFor(10)));
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        const auto cow = store->animal(QStringLiteral("Implant 7 / Logger %1").arg(logger));
        ASSERT_TRUE(cow);
        const HerdTimeline t = *store->timeline(cow->id);
        ASSERT_GT(t.recordCount(), 10U * 1400);
        for (std::size_t i = 0; i < t.recordCount(); ++i) {
            ASSERT_EQ(t.recordUtc[i], t.recordLoggerTime[i] - c.offset) << i;
            if (i > 0) {
                ASSERT_EQ(t.recordUtc[i] - t.recordUtc[i - 1], 60) << i;
            }
        }
        const std::int64_t day = seconds(c.changeDay.startOfDay(QTimeZone::utc())) / 86400;
        const auto summaries = store->daySummaries(day, day);
        ASSERT_EQ(summaries.size(), 1U);
        EXPECT_EQ(summaries[0].records, c.changeDayHours * 60);
        EXPECT_EQ(summaries[0].hoursWithoutReadings, 0);
        // The explorer's local clock shows the herd's wall-clock time.
        const RecordIndex local = t.toRecordIndex(HerdTimeline::Clock::LocalTime, store->zone());
        ASSERT_EQ(local.completeRecords(), t.recordCount());
        const std::int64_t utc = t.recordUtc.back();
        EXPECT_EQ(local.recordTime(t.recordCount() - 1),
                  utc + QTimeZone("Europe/Berlin")
                            .offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc())));
    }
}

TEST_P(HerdStoreTest, AKnownClockOffsetIsSpreadLinearlyBackToTheLoggingStart)
{
    const QDateTime start(QDate(2024, 5, 1), QTime(8, 0));
    const LoggerSession session(12, 7, start, bytesFor(31));
    // Read thirty days later by this program: the logger's clock was 30 s
    // ahead of the PC's (which was right).
    const QDateTime read = start.addDays(30);
    const QDateTime loggerClock = read.addSecs(30);
    ImportOptions options;
    options.source = DownloadSource::Cable;
    options.statusPcUtc = seconds(read) - 7200;
    const ImportResult r =
        import(session.save(path(QStringLiteral("cable.bin")), bytesFor(30), loggerClock), options);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    ASSERT_EQ(r.clockOffsetSeconds, 30);
    ASSERT_EQ(store->downloads().at(0).clockOffsetSeconds, 30);

    const HerdTimeline t = *store->timeline(onlyAnimal().id);
    const std::int64_t l0 = seconds(start);
    const std::int64_t l1 = seconds(loggerClock);
    for (std::size_t i = 0; i < t.recordCount(); i += 997) {
        const std::int64_t l = t.recordLoggerTime[i];
        const double drift = 30.0 * static_cast<double>(l - l0) / static_cast<double>(l1 - l0);
        EXPECT_EQ(t.recordUtc[i], l - 7200 - std::llround(drift)) << i;
    }
    // Halfway through the session the clock was 15 s ahead.
    const auto half =
        std::find(t.recordLoggerTime.begin(), t.recordLoggerTime.end(), seconds(start.addDays(15)));
    ASSERT_NE(half, t.recordLoggerTime.end());
    EXPECT_EQ(t.recordUtc[static_cast<std::size_t>(half - t.recordLoggerTime.begin())],
              seconds(start.addDays(15)) - 7200 - 15);
}

TEST_P(HerdStoreTest, ASessionStartedInTheRepeatedHourIsPlacedByItsDownloadsClock)
{
    // Started at 02:30 on the night clocks go back: summer time (the first
    // 02:30) unless a download's clock says it was the second one.
    const QDateTime start(QDate(2024, 10, 27), QTime(2, 30));
    const LoggerSession unknown(12, 7, start, 20'000, 1);
    ASSERT_TRUE(import(unknown.save(path(QStringLiteral("a.bin")), 20'000)).ok());
    const LoggerSession known(13, 8, start, 20'000, 2);
    const QDateTime clock = start.addDays(1);
    ImportOptions options;
    options.statusPcUtc = seconds(clock) - 3600; // the logger's clock runs at winter time
    ASSERT_TRUE(import(known.save(path(QStringLiteral("b.bin")), 20'000, clock), options).ok());

    const HerdTimeline a =
        *store->timeline(store->animal(QStringLiteral("Implant 7 / Logger 12"))->id);
    const HerdTimeline b =
        *store->timeline(store->animal(QStringLiteral("Implant 8 / Logger 13"))->id);
    EXPECT_EQ(a.recordUtc.front(), a.recordLoggerTime.front() - 7200);
    EXPECT_EQ(b.recordUtc.front(), b.recordLoggerTime.front() - 3600);
    EXPECT_EQ(store->downloads().at(1).clockOffsetSeconds, 0);
}

TEST(HerdZone, LocalTimesAreReadInTheHerdsZone)
{
    const HerdZone zone(QTimeZone("Europe/Berlin"));
    const auto utc = [](int y, int mo, int d, int h, int mi) {
        return CivilTime::fromFields(y, mo, d, h, mi, 0).seconds();
    };
    struct Case {
        const char* text;
        bool endOfDay;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases{
        {"2024-03-04 07:01", false, utc(2024, 3, 4, 6, 1)},
        {"2024-03-04T07:01:30", false, utc(2024, 3, 4, 6, 1) + 30},
        {"2024-07-01", false, utc(2024, 6, 30, 22, 0)},
        {"2024-07-01", true, utc(2024, 7, 1, 22, 0) - 1},
        {"2024-03-04T07:01:00Z", false, utc(2024, 3, 4, 7, 1)},
        {"2024-03-04 07:01+05:30", false, utc(2024, 3, 4, 1, 31)},
        // The repeated hour: its first time; the skipped hour: the jump.
        {"2024-10-27 02:30", false, utc(2024, 10, 27, 0, 30)},
        {"2024-03-31 02:30", false, utc(2024, 3, 31, 1, 0)},
        {"2024-02-30", false, std::nullopt},
        {"yesterday", false, std::nullopt},
        {"2024-03-04 25:00", false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zone.parse(QString::fromLatin1(c.text), c.endOfDay), c.expected) << c.text;
    // Days of 23 and 25 hours.
    const std::int64_t spring = utc(2024, 3, 31, 0, 0) / 86400;
    EXPECT_EQ(zone.dayStart(spring + 1) - zone.dayStart(spring), 23 * 3600);
    const std::int64_t autumn = utc(2024, 10, 27, 0, 0) / 86400;
    EXPECT_EQ(zone.dayStart(autumn + 1) - zone.dayStart(autumn), 25 * 3600);
}
