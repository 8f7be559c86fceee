// harvane-cli as a user runs it: a separate process, its output and exit
// status. The last case goes through harvane-devsim and a pseudo-terminal,
// so the whole real serial path is in it.

#include <QDir>
#include <QFile>
#include <QProcess>

#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "tests/support/CliProcess.h"
#include "tests/support/StreamBuilder.h"
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Cli, IdentifyNamesTheDevice)
{
    const auto logger = runCli(
        {QStringLiteral("--port"), QStringLiteral("sim:logger"), QStringLiteral("identify")});
    EXPECT_EQ(logger.exitCode, 0) << logger.err.toStdString();
    EXPECT_EQ(logger.out, QStringLiteral("logger"));

    // Options may follow the command.
    const auto base = runCli({QStringLiteral("identify"), QStringLiteral("--port=sim:base")});
    EXPECT_EQ(base.exitCode, 0) << base.err.toStdString();
    EXPECT_EQ(base.out, QStringLiteral("base station"));
}

TEST(Cli, FailuresPrintTheProgramsMessageAndExitWithOne)
{
    const auto wrong =
        runCli({QStringLiteral("--port"), QStringLiteral("sim:base"), QStringLiteral("identify"),
                QStringLiteral("--expect"), QStringLiteral("logger")});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, QStringLiteral("Please connect a logger to use this feature!"));
    EXPECT_TRUE(wrong.out.isEmpty());

    const auto missing = runCli({QStringLiteral("--port"), QStringLiteral("/dev/harvane-none"),
                                 QStringLiteral("identify")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, QStringLiteral("Error could not create handle to serial port!"));
}

TEST(Cli, UsageErrorsExitWithTwoAndHelpExitsWithZero)
{
    EXPECT_EQ(runCli({}).exitCode, 2);
    EXPECT_EQ(runCli({QStringLiteral("frobnicate")}).exitCode, 2);
    EXPECT_EQ(runCli({QStringLiteral("identify")}).exitCode, 2); // no --port
    EXPECT_EQ(runCli({QStringLiteral("identify"), QStringLiteral("--port"),
                      QStringLiteral("sim:logger"), QStringLiteral("--bogus")})
                  .exitCode,
              2);
    EXPECT_EQ(
        runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"), QStringLiteral("identify"),
                QStringLiteral("--expect"), QStringLiteral("toaster")})
            .exitCode,
        2);

    const auto overview = runCli({QStringLiteral("--help")});
    EXPECT_EQ(overview.exitCode, 0);
    EXPECT_TRUE(overview.out.contains(QStringLiteral("identify")));
    EXPECT_TRUE(overview.out.contains(QStringLiteral("ports")));
    const auto help = runCli({QStringLiteral("identify"), QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--expect")));
}

TEST(Cli, PortsListsWithoutError)
{
    EXPECT_EQ(runCli({QStringLiteral("ports")}).exitCode, 0);
}

TEST(Cli, IdentifyThroughDevsimOnAPseudoTerminal)
{
    QProcess devsim;
    devsim.start(QStringLiteral(HARVANE_DEVSIM_PATH), {QStringLiteral("base")});
    ASSERT_TRUE(devsim.waitForStarted(10'000));
    ASSERT_TRUE(devsim.waitForReadyRead(10'000));
    const QString path = QString::fromLocal8Bit(devsim.readLine()).trimmed();
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/"))) << path.toStdString();

    const auto result = runCli({QStringLiteral("--port"), path, QStringLiteral("identify"),
                                QStringLiteral("--expect"), QStringLiteral("base")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("base station"));

    devsim.terminate();
    EXPECT_TRUE(devsim.waitForFinished(10'000));
}

TEST(Cli, StatusPrintsTheReportAndWritesItsFile)
{
    QTemporaryDir data;
    const auto result =
        runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"),
                QStringLiteral("--data-dir"), data.path(), QStringLiteral("status")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Logger Status:")));
    EXPECT_TRUE(result.out.contains(QStringLiteral("Logger ID:\t\t\t\t12")));
    const QStringList reports =
        QDir(data.filePath(QStringLiteral("StatusLogCollar"))).entryList(QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(result.err.contains(reports[0]));
}

// Output that does not reach its place (a full disk; /dev/full here) is a
// failure said on the error stream, never a success: the report, the CSV
// lines of the herd store, the episodes and the paths of an export.
TEST(Cli, OutputThatCannotBeWrittenIsAFailure)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("cow.bin"));
    // Three hours at 40.2 °C: one fever episode to list.
    StreamBuilder fever;
    fever.timestamp(0, 0, 6, 1, 2, 25);
    for (int minute = 0; minute < 180; ++minute)
        fever.record(10291, 5120, 250, 3, 2);
    ASSERT_TRUE(DataFile::save(data, fever.bytes({0}).document(7, 4)));
    const QString store = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("herd.sqlite"));
    const QStringList commands[] = {
        {QStringLiteral("--port"), QStringLiteral("sim:logger"), QStringLiteral("--data-dir"),
         dir.path(), QStringLiteral("status")},
        {QStringLiteral("herd"), QStringLiteral("animals"), QStringLiteral("--store"), store},
        {QStringLiteral("episodes"), data},
        {QStringLiteral("info"), data},
        {QStringLiteral("export"), data},
        {QStringLiteral("--version")},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        // The same command to a place that takes it does its job.
        ASSERT_EQ(runCli(command).exitCode, 0);
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(HARVANE_CLI_PATH), command);
        ASSERT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(QString::fromLocal8Bit(process.readAllStandardError())
                        .contains(QStringLiteral("Error: Can not write the output!")));
    }
}

// The list of the loggers read before cannot be written (a folder stands
// where its file goes): each command that reads a status says so once, on
// the error stream, and does its job as ever. Small memories behind
// harvane-devsim keep the downloads short.
TEST(Cli, AListOfLoggersThatCannotBeWrittenIsNotedOnceAndTheJobIsDone)
{
    QProcess loggerSim;
    QProcess baseSim;
    loggerSim.start(
        QStringLiteral(HARVANE_DEVSIM_PATH),
        {QStringLiteral("logger"), QStringLiteral("--memory-bytes"), QStringLiteral("600")});
    baseSim.start(QStringLiteral(HARVANE_DEVSIM_PATH),
                  {QStringLiteral("base"), QStringLiteral("--memory-bytes"), QStringLiteral("600"),
                   QStringLiteral("--connect-delay-ms"), QStringLiteral("100")});
    ASSERT_TRUE(loggerSim.waitForReadyRead(10'000));
    ASSERT_TRUE(baseSim.waitForReadyRead(10'000));
    const QString loggerPort = QString::fromLocal8Bit(loggerSim.readLine()).trimmed();
    const QString basePort = QString::fromLocal8Bit(baseSim.readLine()).trimmed();

    QTemporaryDir data;
    const QString list = data.filePath(QStringLiteral("KnownLoggers.ini"));
    ASSERT_TRUE(QDir().mkdir(list));
    const QString note = QStringLiteral("Note: the list of the loggers read before could not be "
                                        "written to %1. What was read is not affected.")
                             .arg(list);
    const struct {
        QString port;
        QStringList command;
    } cases[] = {
        {loggerPort, {QStringLiteral("status")}},
        {loggerPort,
         {QStringLiteral("write-settings"), QStringLiteral("--interval-s"), QStringLiteral("60")}},
        {loggerPort, {QStringLiteral("read-data")}},
        {basePort,
         {QStringLiteral("base-status"), QStringLiteral("--implant"), QStringLiteral("7")}},
        {basePort,
         {QStringLiteral("base-read-data"), QStringLiteral("--implant"), QStringLiteral("7")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.join(QLatin1Char(' ')).toStdString());
        const auto result = runCli(QStringList{QStringLiteral("--port"), c.port,
                                               QStringLiteral("--data-dir"), data.path()} +
                                   c.command);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_FALSE(result.out.isEmpty());
        EXPECT_EQ(result.err.count(note), 1) << result.err.toStdString();
    }
    loggerSim.terminate();
    baseSim.terminate();
    EXPECT_TRUE(loggerSim.waitForFinished(10'000));
    EXPECT_TRUE(baseSim.waitForFinished(10'000));
}

TEST(Cli, WriteSettingsChecksItsValuesBeforeTouchingTheLogger)
{
    QTemporaryDir data;
    const auto bad =
        runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"),
                QStringLiteral("--data-dir"), data.path(), QStringLiteral("write-settings"),
                QStringLiteral("--logger-id"), QStringLiteral("300")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_FALSE(QDir(data.filePath(QStringLiteral("StatusLogCollar"))).exists());

    const auto good = runCli(
        {QStringLiteral("--port"), QStringLiteral("sim:logger"), QStringLiteral("--data-dir"),
         data.path(), QStringLiteral("write-settings"), QStringLiteral("--logger-id"),
         QStringLiteral("44"), QStringLiteral("--interval-s"), QStringLiteral("120")});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.contains(QStringLiteral("Logger ID:\t\t\t\t44")));
    EXPECT_TRUE(good.out.contains(QStringLiteral("Logging interval in seconds:\t\t120")));
}

TEST(Cli, LoggingAndSurveillanceAgainstDevsim)
{
    // One device that keeps its state between commands, on a pseudo-terminal.
    QProcess devsim;
    devsim.start(QStringLiteral(HARVANE_DEVSIM_PATH), {QStringLiteral("logger")});
    ASSERT_TRUE(devsim.waitForReadyRead(10'000));
    const QString path = QString::fromLocal8Bit(devsim.readLine()).trimmed();
    QTemporaryDir data;
    auto cli = [&](QStringList arguments) {
        return runCli(
            QStringList{QStringLiteral("--port"), path, QStringLiteral("--data-dir"), data.path()} +
            arguments);
    };

    const auto refused =
        cli({QStringLiteral("surveillance"), QStringLiteral("--seconds"), QStringLiteral("1")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QStringLiteral("Please turn on logging before starting surveillance!"));

    const auto started = cli({QStringLiteral("start-logging")});
    EXPECT_EQ(started.exitCode, 0) << started.err.toStdString();
    EXPECT_EQ(started.out, QStringLiteral("Logging on"));

    const auto watched =
        cli({QStringLiteral("surveillance"), QStringLiteral("--seconds"), QStringLiteral("3")});
    EXPECT_EQ(watched.exitCode, 0) << watched.err.toStdString();
    const QStringList lines = watched.out.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.front(), QStringLiteral("Start Log:"));
    EXPECT_EQ(lines.back(), QStringLiteral("Stop Log:"));
    EXPECT_GE(lines.size(), 3);
    const QStringList logs =
        QDir(data.filePath(QStringLiteral("SurveillanceLog"))).entryList(QDir::Files);
    EXPECT_EQ(logs.size(), 1);

    const auto stopped = cli({QStringLiteral("stop-logging")});
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    EXPECT_EQ(stopped.out, QStringLiteral("Logging off"));

    devsim.terminate();
    devsim.waitForFinished(10'000);
}

TEST(Cli, ExportWritesTheSameFilesAsSaveAndInfoShowsTheHeader)
{
    QTemporaryDir dir;
    const DataDocument doc = StreamBuilder()
                                 .timestamp(0, 0, 6, 1, 2, 25)
                                 .record(9856, 5120, 250, 3, 2)
                                 .bytes({70, 72, 71})
                                 .record(0, 5100, 12, 0, 0)
                                 .bytes({0xAA})
                                 .document(7, 4);
    const QString data = dir.filePath(QStringLiteral("Herd 4.v2.bin"));
    ASSERT_TRUE(DataFile::save(data, doc));
    const auto exported = runCli({QStringLiteral("export"), data});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QString bt = dir.filePath(QStringLiteral("Herd 4.v2BT.csv"));
    const QString hb = dir.filePath(QStringLiteral("Herd 4.v2HB.csv"));
    EXPECT_EQ(exported.out, bt + QLatin1Char('\n') + hb);

    const QString refBt = dir.filePath(QStringLiteral("refBT.csv"));
    const QString refHb = dir.filePath(QStringLiteral("refHB.csv"));
    ASSERT_TRUE(CsvExport::write(doc, refBt, refHb, CivilTime()));
    auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(bytesOf(bt), bytesOf(refBt));
    EXPECT_EQ(bytesOf(hb), bytesOf(refHb));
    EXPECT_TRUE(bytesOf(bt).contains("7,2025-02-01 06:01:00,38.50,20.00,250,3,2\r\n"));

    const auto info = runCli({QStringLiteral("info"), data});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QStringLiteral("Implant ID:\t\t\t\t7")));
    EXPECT_TRUE(info.out.contains(QStringLiteral("Logging interval in seconds:\t\t60")));

    QFile bad(dir.filePath(QStringLiteral("bad.bin")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a data file");
    bad.close();
    const auto refused = runCli({QStringLiteral("export"), bad.fileName()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QStringLiteral("Error: Unsupported file type!"));
    EXPECT_EQ(runCli({QStringLiteral("export")}).exitCode, 2);
}

// An erase asks, as the program does, before it loses bytes the herd store
// does not hold; --yes does not answer that question, a flag of its own does.
TEST(Cli, EraseAsksAboutWhatTheHerdStoreDoesNotHold)
{
    QTemporaryDir dir;
    const QStringList port{QStringLiteral("--port"), QStringLiteral("sim:logger")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HARVANE_STORE"),
                       QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("herd.sqlite")));
    const QStringList erase = port + QStringList{QStringLiteral("erase"), QStringLiteral("--yes")};
    // A store that holds nothing of this logger.
    ASSERT_EQ(runCli({QStringLiteral("herd"), QStringLiteral("animals")}, environment).exitCode, 0);
    const auto asked = runCli(erase, environment);
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_TRUE(asked.err.contains(
        QRegularExpression(QStringLiteral("[\\d,]+ bytes of this logger's memory have never been "
                                          "downloaded\\. Erase anyway\\? No \\(give "
                                          "--even-if-not-downloaded to answer Yes\\)"))))
        << asked.err.toStdString();
    EXPECT_NE(asked.out, QStringLiteral("Memory erased"));
    const auto anyway =
        runCli(erase + QStringList{QStringLiteral("--even-if-not-downloaded")}, environment);
    EXPECT_EQ(anyway.exitCode, 0) << anyway.err.toStdString();
    EXPECT_EQ(anyway.out, QStringLiteral("Memory erased"));

    // Once the download is stored, nothing is asked.
    const auto read = runCli(port + QStringList{QStringLiteral("read-data"), QStringLiteral("-o"),
                                                dir.filePath(QStringLiteral("cow.bin"))},
                             environment);
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const auto erased = runCli(erase, environment);
    EXPECT_EQ(erased.exitCode, 0) << erased.err.toStdString();
    EXPECT_FALSE(erased.err.contains(QStringLiteral("never been downloaded")))
        << erased.err.toStdString();
    // And --store names the store to ask, as for a download.
    const QString other = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("other.sqlite"));
    ASSERT_EQ(runCli({QStringLiteral("herd"), QStringLiteral("animals"), QStringLiteral("--store"),
                      other},
                     environment)
                  .exitCode,
              0);
    const auto askedThere =
        runCli(erase + QStringList{QStringLiteral("--store"), other}, environment);
    EXPECT_EQ(askedThere.exitCode, 1);
    EXPECT_TRUE(askedThere.err.contains(QStringLiteral("never been downloaded")))
        << askedThere.err.toStdString();
}

TEST(Cli, LoggerToolsOnTheSimulatedLogger)
{
    QTemporaryDir dir;
    const QStringList port{QStringLiteral("--port"), QStringLiteral("sim:logger")};
    const auto tilt = runCli(port + QStringList{QStringLiteral("head-tilt")});
    EXPECT_EQ(tilt.exitCode, 0) << tilt.err.toStdString();
    EXPECT_EQ(tilt.out, QStringLiteral("-120"));
    EXPECT_EQ(runCli(port + QStringList{QStringLiteral("set-threshold"), QStringLiteral("--"),
                                        QStringLiteral("-5")})
                  .out,
              QStringLiteral("Head position threshold -5 written"));
    EXPECT_EQ(runCli(port + QStringList{QStringLiteral("set-threshold"), QStringLiteral("99999")})
                  .exitCode,
              2);
    EXPECT_EQ(runCli(port + QStringList{QStringLiteral("freq-read")}).out,
              QStringLiteral("Center Frequency: 440.0 MHz\nOffset Frequency: 0.0 kHz"));

    // (No herd store yet: nothing to ask about what it does not hold.)
    QProcessEnvironment noStore = QProcessEnvironment::systemEnvironment();
    noStore.insert(QStringLiteral("HARVANE_STORE"),
                   QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("none.sqlite")));
    const auto unconfirmed = runCli(port + QStringList{QStringLiteral("erase")}, noStore);
    EXPECT_EQ(unconfirmed.exitCode, 1);
    const auto erased =
        runCli(port + QStringList{QStringLiteral("erase"), QStringLiteral("--yes")}, noStore);
    EXPECT_EQ(erased.exitCode, 0) << erased.err.toStdString();
    EXPECT_EQ(erased.out, QStringLiteral("Memory erased"));

    const QString out = dir.filePath(QStringLiteral("cow.bin"));
    const auto read =
        runCli(port + QStringList{QStringLiteral("read-data"), QStringLiteral("-o"), out});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, out);
    const auto info = runCli({QStringLiteral("info"), out});
    EXPECT_TRUE(info.out.contains(QStringLiteral("Logger ID:\t\t\t\t12")));
}
