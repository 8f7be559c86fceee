// The station over pseudo-terminals, through the real serial code: the
// base station unplugged and plugged in again, and the station process
// killed at twenty moments of a simulated day.

#include "StationFixture.h"

#include "link/QtPump.h"
#include "link/SerialDeviceLink.h"
#include "sim/LoggerStreamGenerator.h"
#include "sim/PtyDeviceBridge.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <random>

#ifdef Q_OS_UNIX
#include <csignal>

namespace {

std::unique_ptr<HerdStore> makeStore(const QString& url, bool create)
{
    QString error;
    const auto location = StoreLocation::parse(url, &error);
    HerdStore::OpenOptions options;
    options.create = create;
    return std::move(HerdStore::open(*location, options).store);
}

void pointLink(const QString& link, const QString& target)
{
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(target, link));
}

} // namespace

// The base station's adapter is pulled out in the middle of a download and
// plugged in again (it comes back as another pseudo-terminal behind the same
// name, as a USB adapter behind its /dev/serial/by-id link): the station
// finds it again and the download goes on from where it stopped.
TEST(StationPty, TheBaseStationUnpluggedAndPluggedInAgainIsFoundAgain)
{
    QTemporaryDir dir;
    SimulatedBaseStation base;
    SimulatedLogger& logger = base.logger();
    LoggerStreamGenerator generator(QDateTime(QDate(2024, 3, 1), QTime(6, 0, 0)), 4, 3);
    logger.setMemory(generator.generate(30'000));
    logger.setLoggingStart(QDateTime(QDate(2024, 3, 1), QTime(6, 0, 0)));
    base.setConnectDelayUs(300'000);
    const QString storeUrl =
        QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("herd.sqlite"));
    {
        auto store = makeStore(storeUrl, true);
        QString error;
        ASSERT_TRUE(store->addAnimal(QStringLiteral("Berta"), &error));
        ASSERT_TRUE(store->startDeployment(QStringLiteral("Berta"), 12, 7, 1'600'000'000,
                                           std::nullopt, &error));
    }
    const QString port = dir.filePath(QStringLiteral("ttyBase"));
    auto bridge = std::make_unique<PtyDeviceBridge>(base);
    QString error;
    ASSERT_TRUE(bridge->open(&error)) << error.toStdString();
    pointLink(port, bridge->devicePath());
    bridge->start();

    QtPump pump;
    SerialDeviceLink link;
    DataFolders folders(dir.filePath(QStringLiteral("data")));
    StationConfig config;
    config.port = port;
    config.observationSeconds = 3;
    config.minFreeBytes = 0;
    config.reopenMaxSeconds = 2;
    StationLog log(dir.filePath(QStringLiteral("station.log")), 1 << 20, 2,
                   [&pump] { return pump.currentDateTime(); });
    Station station(
        StationEnvironment{link, pump, folders,
                           [&](bool create, QString*) { return makeStore(storeUrl, create); },
                           nullptr},
        config, log);
    std::vector<Station::Visit> visits;
    station.afterVisit = [&](const Station::Visit& visit) {
        visits.push_back(visit);
        if (visit.outcome == QStringLiteral("completed"))
            station.stop();
    };
    bool unplugged = false;
    QTimer unplug;
    unplug.setInterval(100);
    QObject::connect(&unplug, &QTimer::timeout, [&] {
        // Pulled out once a third of the memory came.
        if (unplugged || base.chunkRequestTimesUs().size() < 100)
            return;
        unplugged = true;
        bridge.reset();
        QTimer::singleShot(2500, [&] {
            bridge = std::make_unique<PtyDeviceBridge>(base);
            ASSERT_TRUE(bridge->open());
            pointLink(port, bridge->devicePath());
            bridge->start();
        });
    });
    unplug.start();
    QTimer::singleShot(90'000, [&] { station.stop(); });
    station.run();
    bridge.reset();

    ASSERT_TRUE(unplugged);
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits.back().outcome, QStringLiteral("completed"));
    EXPECT_GE(visits.size(), 2U);
    EXPECT_GT(visits.back().storedCount - visits.back().bytes, 0); // it went on, not from 0
    const QString text = [&] {
        QFile file(log.path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    EXPECT_TRUE(text.contains(QStringLiteral("answers again"))) << text.toStdString();
    auto store = makeStore(storeUrl, false);
    std::int64_t stored = 0;
    for (const auto& d : store->downloads())
        stored = std::max(stored, d.streamBytes);
    EXPECT_EQ(stored, visits.back().storedCount);
    EXPECT_GE(stored + 100, static_cast<std::int64_t>(logger.memory().size()));
}

// harvane-cli station killed (SIGKILL) at twenty random moments of a
// simulated day over a pseudo-terminal and started again each time: the
// store ends holding exactly what a station that was never interrupted
// stores of the same herd.
TEST(StationPty, KilledAtTwentyMomentsTheStoreEndsAsAnUninterruptedRun)
{
    SimulatedHerd::Settings settings;
    settings.loggers = 3;
    settings.days = 1;
    settings.backlogDays = 0.05;
    settings.alwaysInRange = true;
    settings.erasedLogger = -1;
    settings.dropPerMille = 5;
    settings.seed = 7;
    settings.intervalSteps = 16;
    settings.start = QDateTime(QDate(2024, 3, 3), QTime(9, 5, 7));
    constexpr double Speed = 2880; // the day in 30 s

    // The uninterrupted run, in simulated time.
    // It visits a logger every four hours; after the day, with the memories
    // standing still, the last visit of each gets everything, as any
    // station that goes on long enough does.
    StationFixture reference(settings);
    reference.config.dataAgeHours = 4;
    reference.runUntil(reference.herd->endUs() + 6 * 3600LL * 1'000'000);

    // The killed one, on a pseudo-terminal in real time.
    StationFixture killed(settings);
    QProcess devsim;
    devsim.start(QStringLiteral(HARVANE_DEVSIM_PATH), {QStringLiteral("herd"),
                                                       QStringLiteral("--loggers"),
                                                       QStringLiteral("3"),
                                                       QStringLiteral("--days"),
                                                       QStringLiteral("1"),
                                                       QStringLiteral("--speed"),
                                                       QString::number(Speed),
                                                       QStringLiteral("--seed"),
                                                       QStringLiteral("7"),
                                                       QStringLiteral("--backlog-days"),
                                                       QStringLiteral("0.05"),
                                                       QStringLiteral("--always-in-range"),
                                                       QStringLiteral("--no-erase"),
                                                       QStringLiteral("--interval-steps"),
                                                       QStringLiteral("16"),
                                                       QStringLiteral("--drop-per-mille"),
                                                       QStringLiteral("5"),
                                                       QStringLiteral("--connect-delay-ms"),
                                                       QStringLiteral("300"),
                                                       QStringLiteral("--logging-start"),
                                                       QStringLiteral("2024-03-03 09:05:07")});
    ASSERT_TRUE(devsim.waitForReadyRead(10'000));
    QElapsedTimer day;
    day.start();
    const QString port = QString::fromLocal8Bit(devsim.readLine()).trimmed();
    ASSERT_TRUE(port.startsWith(QLatin1String("/dev/")));
    const QString config = killed.dir.filePath(QStringLiteral("station.conf"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("store = %1\nobservation_seconds = 5\ndata_age_hours = 0\n"
                                  "connect_seconds = 20\nmin_free_mib = 0\n")
                       .arg(killed.storeUrl)
                       .toUtf8());
    }
    const QStringList arguments{QStringLiteral("--port"),
                                port,
                                QStringLiteral("--data-dir"),
                                killed.dir.filePath(QStringLiteral("data")),
                                QStringLiteral("station"),
                                QStringLiteral("--config"),
                                config};
    std::mt19937 random(20);
    for (int kill = 0; kill < 20; ++kill) {
        QProcess station;
        station.start(QStringLiteral(HARVANE_CLI_PATH), arguments);
        ASSERT_TRUE(station.waitForStarted());
        const int ms = 300 + static_cast<int>(random() % 1200);
        EXPECT_FALSE(station.waitForFinished(ms)) << station.readAllStandardError().toStdString();
        station.kill();
        station.waitForFinished();
    }
    // Then on without interruption until the day is over and caught up with.
    QProcess station;
    station.start(QStringLiteral(HARVANE_CLI_PATH), arguments);
    ASSERT_TRUE(station.waitForStarted());
    // The day, then until it has caught up (or for half a minute more).
    auto expected = reference.openStore(false);
    ASSERT_TRUE(expected);
    const auto want = storedSessions(*expected);
    const qint64 dayMs = static_cast<qint64>(86400 * 1000 / Speed);
    station.waitForFinished(static_cast<int>(std::max<qint64>(0, dayMs - day.elapsed())));
    for (int wait = 0; wait < 60; ++wait) {
        auto now = killed.openStore(false);
        bool caughtUp = now != nullptr;
        if (now) {
            const auto have = storedSessions(*now);
            for (const auto& [key, session] : want) {
                const auto found = have.find(key);
                caughtUp = caughtUp && found != have.end() && found->second.bytes == session.bytes;
            }
        }
        if (caughtUp)
            break;
        now.reset();
        station.waitForFinished(500);
    }
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(20'000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0) << station.readAllStandardError().toStdString();
    devsim.terminate();
    devsim.waitForFinished();

    auto got = killed.openStore(false);
    ASSERT_TRUE(got);
    const auto have = storedSessions(*got);
    ASSERT_EQ(have.size(), want.size());
    for (const auto& [key, session] : want) {
        SCOPED_TRACE(key.first);
        const auto found = have.find(key);
        ASSERT_NE(found, have.end());
        EXPECT_EQ(found->second.bytes, session.bytes);
        EXPECT_EQ(found->second.records.collar, session.records.collar);
        EXPECT_EQ(found->second.records.activity, session.records.activity);
    }
}
#endif
