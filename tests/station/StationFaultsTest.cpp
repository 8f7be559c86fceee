#include "StationFixture.h"

#include "data/CivilTime.h"
#include "link/CommandCode.h"
#include "tests/support/SmallDisk.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace {

// One logger (and the unknown one) in reach all the time, with a few days
// of data to fetch: a download that takes minutes.
SimulatedHerd::Settings busyLogger()
{
    SimulatedHerd::Settings settings;
    settings.loggers = 2;
    settings.days = 1;
    settings.backlogDays = 10;
    settings.alwaysInRange = true;
    settings.erasedLogger = -1;
    settings.dropPerMille = 0;
    return settings;
}

std::uint32_t repositoryCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.read(81);
    if (bytes.size() < 81)
        return 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 29;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class FakeAlerts final : public StationAlertSource {
public:
    int imports = 0;
    std::vector<StationAlert> newAlertsAfterImport(HerdStore&, const ImportResult& import) override
    {
        ++imports;
        StationAlert alert;
        alert.kind = QStringLiteral("fever");
        alert.animal = QStringLiteral("Cow 1");
        alert.loggerId = import.loggerId;
        alert.implantId = import.implantId;
        alert.text = QStringLiteral("39.9 °C for 2 h");
        m_open.push_back(alert);
        return {alert};
    }
    std::vector<StationAlert> openAlerts(HerdStore&) override { return m_open; }

private:
    std::vector<StationAlert> m_open;
};

} // namespace

// Stopped in the middle of a download (as by SIGTERM), the station ends the
// connection and switches the reports off, and the store holds exactly what
// the repository file counts: the next start goes on from there.
TEST(StationFaults, StopMidDownloadWindsDownAndTheNextStartGoesOn)
{
    StationFixture fixture(busyLogger());
    const auto& logger = fixture.herd->loggers()[0];
    // Stop once the download is well under way.
    fixture.makeStation();
    fixture.station->afterVisit = [](const Station::Visit&) {};
    fixture.pump->at(40'000, [&] {
        const auto& chunks = fixture.base->chunkRequestTimesUs();
        EXPECT_GT(chunks.size(), 50U); // it is downloading
        fixture.station->stop();
    });
    fixture.station->run();
    const auto& commands = fixture.base->commandLog();
    ASSERT_GE(commands.size(), 2U);
    const std::vector<std::uint8_t> endConnection{CommandCode::LoggerConnection, CommandCode::Off};
    const std::vector<std::uint8_t> reportsOff{CommandCode::VicinityObservation, CommandCode::Off};
    EXPECT_NE(std::find(commands.end() - 3, commands.end(), endConnection), commands.end());
    EXPECT_EQ(commands.back(), reportsOff);
    EXPECT_FALSE(fixture.base->connected());
    EXPECT_FALSE(fixture.base->loggerReportsOn());

    const QString file =
        QDir(fixture.folders->folder(QStringLiteral("Downloads")))
            .filePath(
                QStringLiteral("DldImpID%1LogID%2.bin").arg(logger.implantId).arg(logger.loggerId));
    const std::uint32_t counted = repositoryCount(file);
    EXPECT_GT(counted, 10'000U);
    {
        auto store = fixture.openStore(false);
        ASSERT_TRUE(store);
        const auto downloads = store->downloads();
        ASSERT_FALSE(downloads.empty());
        EXPECT_EQ(downloads.back().streamBytes, counted);
    }
    QString error;
    const auto status = StationStatus::read(fixture.station->statusPath(), &error);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, QStringLiteral("stopped"));
    EXPECT_TRUE(status->loggers.at(logger.loggerId).lastOutcome.contains(QStringLiteral("stops")));

    // The next start resumes where the file left off, and finishes.
    fixture.station.reset();
    fixture.base->clearCommandLog();
    fixture.visits.clear();
    fixture.runUntil(fixture.pump->nowUs() + 600'000'000);
    auto store = fixture.openStore(false);
    std::int64_t stored = 0;
    for (const auto& d : store->downloads())
        stored = std::max(stored, d.streamBytes);
    ASSERT_FALSE(fixture.visits.empty());
    const Station::Visit& resumed = fixture.visits.front();
    EXPECT_EQ(resumed.outcome, QStringLiteral("completed"));
    EXPECT_EQ(resumed.storedCount - resumed.bytes, counted);
    EXPECT_EQ(stored, resumed.storedCount);
    // No chunk before the stored count was asked for again.
    for (const auto& command : fixture.base->commandLog()) {
        if (command.size() == 5 && command[0] == CommandCode::RemoteChunk) {
            const std::uint32_t offset =
                command[1] | (command[2] << 8) | (command[3] << 16) | (command[4] << 24);
            EXPECT_GE(offset + 100, counted);
        }
    }
}

// The store goes away (its folder is gone): downloads go on into the
// repository files, and are imported once the store is back.
TEST(StationFaults, DownloadsGoOnWhileTheStoreIsAwayAndAreImportedLater)
{
    auto settings = busyLogger();
    settings.backlogDays = 0.5;
    StationFixture fixture(settings);
    fixture.config.dataAgeHours = 0.25;
    fixture.makeStation();
    const QString away = fixture.storeFolder + QStringLiteral("-away");
    std::int64_t storedWhileAway = -1;
    fixture.pump->at(60'000, [&] { ASSERT_TRUE(QDir().rename(fixture.storeFolder, away)); });
    fixture.pump->at(3 * 3600 * 1000, [&] {
        // Hours later the repository file has grown, the store not.
        auto store = [&] {
            QDir().rename(away, fixture.storeFolder);
            auto s = fixture.openStore(false);
            std::int64_t bytes = 0;
            for (const auto& d : s->downloads())
                bytes = std::max(bytes, d.streamBytes);
            s.reset();
            QDir().rename(fixture.storeFolder, away);
            return bytes;
        }();
        storedWhileAway = store;
    });
    fixture.pump->at(4 * 3600 * 1000,
                     [&] { ASSERT_TRUE(QDir().rename(away, fixture.storeFolder)); });
    fixture.runUntil(5LL * 3600 * 1'000'000);

    const auto& logger = fixture.herd->loggers()[0];
    const QString file =
        QDir(fixture.folders->folder(QStringLiteral("Downloads")))
            .filePath(
                QStringLiteral("DldImpID%1LogID%2.bin").arg(logger.implantId).arg(logger.loggerId));
    auto store = fixture.openStore(false);
    ASSERT_TRUE(store);
    std::int64_t stored = 0;
    for (const auto& d : store->downloads())
        stored = std::max(stored, d.streamBytes);
    EXPECT_EQ(stored, repositoryCount(file));
    // While it was away, downloads went on: the file grew past the store.
    EXPECT_GT(static_cast<std::int64_t>(repositoryCount(file)), storedWhileAway);
    const QString log = fixture.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("The herd store cannot be reached")));
    EXPECT_TRUE(log.contains(QStringLiteral("can be reached again")));
}

// After each import that stored something new, the alert source is asked;
// each new alert is logged and handed to the farm's command as JSON. A
// command that fails or hangs is reported and the station goes on.
TEST(StationFaults, AlertsGoToTheLogAndTheCommandWhichNeverStopsTheStation)
{
    struct Case {
        const char* name;
        QString script;
        const char* logged; // what the log says about the command, or nullptr
    };
    QTemporaryDir scripts;
    const QString received = scripts.filePath(QStringLiteral("received.json"));
    const std::vector<Case> cases{
        {"works", QStringLiteral("cat > '%1'").arg(received), nullptr},
        {"fails", QStringLiteral("echo no modem >&2; exit 3"), "it exited with 3: no modem"},
        {"hangs",
         QStringLiteral("sleep 60 & echo $! > '%1'; wait")
             .arg(scripts.filePath(QStringLiteral("hang.pid"))),
         "did not end within 1 s"},
        {"missing", QString(), "could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = busyLogger();
        settings.backlogDays = 0.2;
        StationFixture fixture(settings);
        FakeAlerts alerts;
        fixture.alerts = &alerts;
        fixture.config.dataAgeHours = 0;
        fixture.config.alertTimeoutSeconds = 1;
        if (c.script.isEmpty()) {
            fixture.config.onAlert = QStringLiteral("/nonexistent/notify-vet");
        } else {
            const QString path =
                scripts.filePath(QString::fromLatin1(c.name) + QStringLiteral(".sh"));
            QFile script(path);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(("#!/bin/sh\n" + c.script + "\n").toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            fixture.config.onAlert = path;
        }
        fixture.runUntil(10LL * 60 * 1'000'000);
        EXPECT_GE(alerts.imports, 2); // the station went on after the first alert
        const QString log = fixture.logText();
        EXPECT_TRUE(log.contains(QStringLiteral("Alert: Cow 1 (fever): 39.9 °C for 2 h")));
        if (c.logged != nullptr)
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        else
            EXPECT_FALSE(log.contains(QStringLiteral("alert command")));
        if (QString::fromLatin1(c.name) == QLatin1String("hangs")) {
            // Nothing the hanging command started is left running.
            QFile pidFile(scripts.filePath(QStringLiteral("hang.pid")));
            ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
            const QByteArray pid = pidFile.readAll().trimmed();
            ASSERT_FALSE(pid.isEmpty());
            QThread::msleep(200);
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
            if (stat.open(QIODevice::ReadOnly)) {
                EXPECT_TRUE(stat.readAll().contains(") Z "))
                    << "still running: " << pid.constData();
            }
        }
        if (c.logged == nullptr) {
            QFile file(received);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QJsonObject json = QJsonDocument::fromJson(file.readLine()).object();
            EXPECT_EQ(json.value(QStringLiteral("animal")).toString(), QStringLiteral("Cow 1"));
            EXPECT_EQ(json.value(QStringLiteral("kind")).toString(), QStringLiteral("fever"));
            EXPECT_EQ(json.value(QStringLiteral("logger_id")).toInt(),
                      fixture.herd->loggers()[0].loggerId);
        }
        QString error;
        const auto status = StationStatus::read(fixture.station->statusPath(), &error);
        ASSERT_TRUE(status);
        EXPECT_FALSE(status->openAlerts.empty());
    }
}

TEST(StationConfig, ReadsItsSettingsAndNamesTheLineOfAMistake)
{
    QTemporaryDir dir;
    struct Case {
        const char* text;
        const char* error; // nullptr: read
    };
    const std::vector<Case> cases{
        {"# a station\nport = /dev/ttyUSB0\nobservation_seconds = 30\ndata_age_hours = 1.5\n"
         "on_alert = /usr/local/bin/notify-vet --sms\nlog_file = -\nmin_free_mib = 2\n",
         nullptr},
        {"port /dev/ttyUSB0\n", "line 1: expected \"key = value\""},
        {"\nvisit_minutes = 0\n", "line 2: visit_minutes takes a whole number from 1 on"},
        {"data_age_hours = soon\n", "data_age_hours takes a number of hours"},
        {"colour = red\n", "unknown setting 'colour'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = dir.filePath(QStringLiteral("station.conf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        StationConfig config;
        QString error;
        const bool ok = config.read(path, &error);
        if (c.error == nullptr) {
            ASSERT_TRUE(ok) << error.toStdString();
            EXPECT_EQ(config.port, QStringLiteral("/dev/ttyUSB0"));
            EXPECT_EQ(config.observationSeconds, 30);
            EXPECT_DOUBLE_EQ(config.dataAgeHours, 1.5);
            EXPECT_EQ(config.onAlert, QStringLiteral("/usr/local/bin/notify-vet --sms"));
            EXPECT_EQ(config.logFile, QStringLiteral("-"));
            EXPECT_EQ(config.minFreeBytes, 2 * 1024 * 1024);
            EXPECT_EQ(config.visitMinutes, 10);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        }
    }
}

// The disk of the repository files fills up in the middle of a download:
// the visit ends with what was stored (counted, and imported), the station
// says the disk is full and downloads nothing while it is, and goes on
// where it stopped once there is room again.
TEST(StationFaults, AFullDiskPausesTheDownloadsUntilThereIsRoom)
{
    SmallDisk disk(640 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    StationFixture fixture(busyLogger());
    fixture.folders = std::make_unique<DataFolders>(disk.path());
    fixture.config.statusFile = fixture.dir.filePath(QStringLiteral("status.json"));
    fixture.config.minFreeBytes = 8 * 1024;
    fixture.config.dataAgeHours = 0;
    const QString filler = disk.filePath(QStringLiteral("filler"));
    {
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(300 * 1024, 'x')), 300 * 1024);
    }
    const std::int64_t roomAtMs = 30LL * 60 * 1000;
    fixture.pump->at(roomAtMs, [&] { ASSERT_TRUE(QFile::remove(filler)); });
    fixture.runUntil(60LL * 60 * 1'000'000);

    const QString log = fixture.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("is full"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("room on the disk again")));
    // The visit that ran into the full disk stored part of the memory, and
    // no visit downloaded anything until the filler was gone.
    ASSERT_FALSE(fixture.visits.empty());
    EXPECT_TRUE(fixture.visits.front().outcome.startsWith(QStringLiteral("failed")))
        << fixture.visits.front().outcome.toStdString();
    EXPECT_GT(fixture.visits.front().storedCount, 50'000);
    for (const auto& visit : fixture.visits)
        if (visit.startUs > fixture.visits.front().endUs && visit.startUs < roomAtMs * 1000)
            ADD_FAILURE() << "a visit while the disk was full";
    // Then everything, exactly once.
    auto store = fixture.openStore(false);
    const auto stored = storedSessions(*store);
    ASSERT_EQ(stored.size(), 1U);
    const std::int64_t total = static_cast<std::int64_t>(fixture.base->logger(0).memory().size());
    const auto& session = stored.begin()->second;
    EXPECT_GE(session.bytes + 100, total);
    RecordList expected;
    {
        const auto& memory = fixture.base->logger(0).memory();
        const auto& status = fixture.base->logger(0).status();
        QByteArray document(reinterpret_cast<const char*>(status.data()), 72);
        document.append(reinterpret_cast<const char*>(memory.data()),
                        static_cast<qsizetype>(session.bytes));
        DataStreamDecoder::decode(DataDocument(document), expected,
                                  CivilTime::fromSeconds(2'000'000'000));
    }
    EXPECT_EQ(session.records.collar, expected.collar);
}
