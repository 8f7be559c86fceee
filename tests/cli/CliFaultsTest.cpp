// harvane-cli against faulty devices on a pseudo-terminal (harvane-devsim),
// through the real serial code: every command ends, and a job that did not
// complete exits 1 with the program's message.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString NoLogger = QStringLiteral("No communication, please check connection to logger!");

struct CliResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

CliResult finish(QProcess& process, int timeoutMs)
{
    CliResult result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return result;
}

CliResult runCli(const QStringList& arguments, int timeoutMs = 60'000)
{
    QProcess process;
    process.start(QStringLiteral(HARVANE_CLI_PATH), arguments);
    return finish(process, timeoutMs);
}

// A simulated logger on a pseudo-terminal with the faults asked for.
class Devsim {
public:
    explicit Devsim(const QStringList& options)
    {
        m_process.start(QStringLiteral(HARVANE_DEVSIM_PATH),
                        QStringList{QStringLiteral("logger")} + options);
        if (m_process.waitForStarted(10'000) && m_process.waitForReadyRead(10'000))
            m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~Devsim() { stop(); }
    Devsim(const Devsim&) = delete;
    Devsim& operator=(const Devsim&) = delete;

    [[nodiscard]] QString path() const { return m_path; }
    // The device and its end of the line go away, like a pulled adapter.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10'000))
            m_process.kill();
    }

private:
    QProcess m_process;
    QString m_path;
};

// harvane-cli reading the logger's memory into `target`, started.
bool startReadData(QProcess& cli, const Devsim& devsim, const QString& target)
{
    cli.start(QStringLiteral(HARVANE_CLI_PATH),
              {QStringLiteral("--port"), devsim.path(), QStringLiteral("read-data"),
               QStringLiteral("-o"), target});
    return cli.waitForStarted(10'000);
}

// Ctrl-C to a running harvane-cli; nothing once it has ended (a pid of 0
// would reach this whole process group).
void interrupt(QProcess& cli)
{
    if (cli.state() == QProcess::Running && cli.processId() > 0)
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until the process has written `text` on its error stream; what it
// wrote so far goes into `err`.
bool waitForError(QProcess& process, QString& err, const QString& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!err.contains(text) && clock.elapsed() < timeoutMs &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        err += QString::fromLocal8Bit(process.readAllStandardError());
    }
    return err.contains(text);
}

// `read-data -o target` from the device, stopped with Ctrl-C after `ms`; the
// wait for the rest of the logger's dump that follows is stopped with a second
// Ctrl-C. What the tool wrote on its error stream before that is kept in
// the result.
CliResult interruptedDownload(const Devsim& devsim, const QString& target, unsigned long ms)
{
    QProcess cli;
    if (!startReadData(cli, devsim, target))
        return {};
    QThread::msleep(ms);
    interrupt(cli);
    QString err;
    if (waitForError(cli, err, QStringLiteral("(Ctrl-C stops waiting.)"), 10'000))
        interrupt(cli);
    auto result = finish(cli, 20'000);
    result.err = err + result.err;
    return result;
}

} // namespace

TEST(CliFaults, ACutShortStatusReplyIsAFailedReadForEveryCommand)
{
    Devsim devsim({QStringLiteral("--reply-limit"), QStringLiteral("40")});
    ASSERT_FALSE(devsim.path().isEmpty());
    QTemporaryDir data;
    const QStringList common{QStringLiteral("--port"), devsim.path(), QStringLiteral("--data-dir"),
                             data.path()};
    const QString target = data.filePath(QStringLiteral("cow.bin"));
    for (const QStringList& command :
         {QStringList{QStringLiteral("status")},
          QStringList{QStringLiteral("write-settings"), QStringLiteral("--logger-id"),
                      QStringLiteral("33")},
          QStringList{QStringLiteral("start-logging")}, QStringList{QStringLiteral("stop-logging")},
          QStringList{QStringLiteral("erase"), QStringLiteral("--yes")},
          QStringList{QStringLiteral("read-data"), QStringLiteral("-o"), target}}) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        const auto result = runCli(common + command);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(NoLogger)) << result.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QDir(data.filePath(QStringLiteral("StatusLogCollar"))).exists());
}

TEST(CliFaults, AStalledDownloadKeepsItsFileButFails)
{
    // Identify, status, then 3000 of the 49152 data bytes.
    Devsim devsim({QStringLiteral("--stall-after"), QString::number(4 + 72 + 3000)});
    ASSERT_FALSE(devsim.path().isEmpty());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("cow.bin"));
    const auto result = runCli({QStringLiteral("--port"), devsim.path(),
                                QStringLiteral("read-data"), QStringLiteral("-o"), target});
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, target); // the part that came is kept, and named
    EXPECT_TRUE(result.err.contains(QStringLiteral("The logger stopped sending")))
        << result.err.toStdString();
    const QByteArray file = contentOf(target);
    ASSERT_GT(file.size(), 81 + 3000);
    EXPECT_EQ(file.right(100), QByteArray(100, '\xFF'));
}

TEST(CliFaults, ADownloadTargetThatCannotBeWrittenIsRefusedFirst)
{
    const auto result =
        runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"), QStringLiteral("read-data"),
                QStringLiteral("-o"), QStringLiteral("/no/such/dir/x.bin")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, QStringLiteral("Error: Can not write the data file /no/such/dir/x.bin!"));
    EXPECT_TRUE(result.out.isEmpty());
}

TEST(CliFaults, CtrlCDuringADownloadKeepsWhatArrivedAndFails)
{
    // About 35 s of data at the line rate.
    Devsim devsim({QStringLiteral("--memory-bytes"), QStringLiteral("200000")});
    ASSERT_FALSE(devsim.path().isEmpty());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("cow.bin"));
    QProcess cli;
    ASSERT_TRUE(startReadData(cli, devsim, target));
    QThread::msleep(3000);
    interrupt(cli);
    // The logger goes on sending the rest of its memory: the tool says so,
    // waits for it, and a second Ctrl-C stops the wait.
    QString err;
    EXPECT_TRUE(waitForError(cli, err, QStringLiteral("(Ctrl-C stops waiting.)"), 10'000))
        << err.toStdString();
    EXPECT_TRUE(err.contains(
        QStringLiteral("After the Abort the logger goes on sending the rest of its memory: ")))
        << err.toStdString();
    interrupt(cli);
    QElapsedTimer clock;
    clock.start();
    auto result = finish(cli, 20'000);
    result.err = err + result.err;
    EXPECT_TRUE(result.finished);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Reading was aborted")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("The logger is still sending the rest of its memory for about ")))
        << result.err.toStdString();
    const QByteArray file = contentOf(target);
    ASSERT_GT(file.size(), 81 + 200'000 - 1);
    // Some data came before the interrupt; the rest is marked missing.
    EXPECT_NE(file.mid(81, 100), QByteArray(100, '\xFF'));
    EXPECT_EQ(file.right(100), QByteArray(100, '\xFF'));

    // Meanwhile the logger is said to be sending, never to be another device.
    const auto identified =
        runCli({QStringLiteral("--port"), devsim.path(), QStringLiteral("identify")});
    EXPECT_EQ(identified.exitCode, 1);
    EXPECT_TRUE(identified.err.startsWith(QStringLiteral("The device is still sending")))
        << identified.err.toStdString();
    EXPECT_FALSE(identified.err.contains(QStringLiteral("neither")));
}

TEST(CliFaults, CtrlCDuringADownloadWaitsForTheRestAndTheLoggerAnswersAfter)
{
    // About 7 s of data at the line rate.
    Devsim devsim({QStringLiteral("--memory-bytes"), QStringLiteral("40000")});
    ASSERT_FALSE(devsim.path().isEmpty());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("cow.bin"));
    QProcess cli;
    ASSERT_TRUE(startReadData(cli, devsim, target));
    QThread::msleep(2500);
    interrupt(cli);
    const auto result = finish(cli, 30'000);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("goes on sending the rest of its memory")))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("still sending"))) << result.err.toStdString();
    // The stream is over: the next command finds the logger.
    const auto identified =
        runCli({QStringLiteral("--port"), devsim.path(), QStringLiteral("identify")});
    EXPECT_EQ(identified.exitCode, 0) << identified.err.toStdString();
    EXPECT_EQ(identified.out, QStringLiteral("logger"));
}

TEST(CliFaults, ASurveillanceEndsAtOnceWhenTheDeviceGoesAway)
{
    Devsim devsim({QStringLiteral("--logging")});
    ASSERT_FALSE(devsim.path().isEmpty());
    QTemporaryDir data;
    QProcess cli;
    cli.start(QStringLiteral(HARVANE_CLI_PATH),
              {QStringLiteral("--port"), devsim.path(), QStringLiteral("--data-dir"), data.path(),
               QStringLiteral("surveillance"), QStringLiteral("--seconds"), QStringLiteral("600")});
    ASSERT_TRUE(cli.waitForStarted(10'000));
    QThread::msleep(4000);
    devsim.stop();
    QElapsedTimer clock;
    clock.start();
    const auto result = finish(cli, 20'000);
    EXPECT_TRUE(result.finished);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(NoLogger)) << result.err.toStdString();
    const QStringList logs =
        QDir(data.filePath(QStringLiteral("SurveillanceLog"))).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(contentOf(data.filePath(QStringLiteral("SurveillanceLog/") + logs[0]))
                    .endsWith("Stop Log:\r\n"));
}

TEST(CliFaults, CommandsEndBesideADeviceThatNeverGoesQuiet)
{
    Devsim devsim(
        {QStringLiteral("--logging"), QStringLiteral("--chatter-ms"), QStringLiteral("80")});
    ASSERT_FALSE(devsim.path().isEmpty());
    QTemporaryDir data;
    const QStringList common{QStringLiteral("--port"), devsim.path(), QStringLiteral("--data-dir"),
                             data.path()};
    const auto watched =
        runCli(common + QStringList{QStringLiteral("surveillance"), QStringLiteral("--seconds"),
                                    QStringLiteral("3")},
               40'000);
    EXPECT_TRUE(watched.finished);
    EXPECT_TRUE(watched.exitCode == 0 || watched.exitCode == 1) << watched.exitCode;
    const auto status = runCli(common + QStringList{QStringLiteral("status")}, 40'000);
    EXPECT_TRUE(status.finished);
    EXPECT_TRUE(status.exitCode == 0 || status.exitCode == 1) << status.exitCode;
}

TEST(CliFaults, AFileNameThatIsNotUtf8IsExported)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made.bin"));
    const auto read = runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"),
                              QStringLiteral("read-data"), QStringLiteral("-o"), made});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    // "Kuh" with a Latin-1 u-umlaut: one byte that is no UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray latin1 = folder + "/K\xfch.bin";
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), latin1.constData()), 0);
    QProcess shell;
    shell.setProgram(QStringLiteral("/bin/sh"));
    shell.setArguments({QStringLiteral("-c"),
                        QStringLiteral("exec \"$0\" export \"$1$(printf '/K\\374h.bin')\""),
                        QStringLiteral(HARVANE_CLI_PATH), dir.path()});
    shell.start();
    const auto result = finish(shell, 30'000);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Qt cannot list or remove these names either: plain system calls.
    for (const char* name : {"/K\xfchBT.csv", "/K\xfchHB.csv", "/K\xfch.bin"}) {
        const QByteArray path = folder + name;
        EXPECT_EQ(::access(path.constData(), R_OK), 0) << name;
        ::unlink(path.constData());
    }
}

TEST(CliFaults, AStatusWhoseReportCannotBeWrittenFails)
{
    QTemporaryDir dir;
    // The data folder is taken by a file: no report can be made below it.
    const QString blocked = dir.filePath(QStringLiteral("data"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto result = runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"),
                                QStringLiteral("--data-dir"), blocked, QStringLiteral("status")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.contains(QStringLiteral("Logger Status:"))); // still shown
    EXPECT_TRUE(result.err.contains(QStringLiteral("Error: Can not create the status report!")))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Report:")));
}

TEST(CliFaults, AKilledDownloadLeavesWhatArrivedOnTheDisk)
{
    Devsim devsim({QStringLiteral("--memory-bytes"), QStringLiteral("200000")});
    ASSERT_FALSE(devsim.path().isEmpty());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("cow.bin"));
    QProcess cli;
    ASSERT_TRUE(startReadData(cli, devsim, target));
    QThread::msleep(8000);
    cli.kill(); // no chance to clean up, as with a crash or a flat battery
    cli.waitForFinished(10'000);
    EXPECT_FALSE(QFile::exists(target));
    const QByteArray partial = contentOf(dir.filePath(QStringLiteral("cow-partial.bin")));
    ASSERT_GT(partial.size(), 81);
    const std::uint32_t count =
        static_cast<std::uint8_t>(partial[29]) | static_cast<std::uint8_t>(partial[30]) << 8 |
        static_cast<std::uint8_t>(partial[31]) << 16 |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(partial[32])) << 24;
    // Several seconds at 5760 bytes/s, all of them counted and there.
    EXPECT_GT(count, 15'000u);
    EXPECT_GE(static_cast<std::uint32_t>(partial.size()), 81 + count);
    const auto info =
        runCli({QStringLiteral("info"), dir.filePath(QStringLiteral("cow-partial.bin"))});
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
}

// A data folder that cannot take the download: refused at once, before the
// logger is asked for its memory (or even for its status, when ReadData
// itself cannot be written), with nothing on the output and exit 1.
TEST(CliFaults, ADataFolderThatCannotTakeTheDownloadIsRefusedFirst)
{
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    QFile blocker(QDir(blocked).filePath(QStringLiteral("ReadData")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto refused =
        runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"),
                QStringLiteral("--data-dir"), blocked, QStringLiteral("read-data")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QStringLiteral("Error: Can not write data files into the folder %1!")
                               .arg(QDir(blocked).filePath(QStringLiteral("ReadData"))));
    EXPECT_TRUE(refused.out.isEmpty());

    // The simulated logger's 49152 bytes on a disk of 32 KiB.
    SmallDisk disk(32 * 1024);
    if (!disk.reasonUnavailable().empty())
        GTEST_SKIP() << disk.reasonUnavailable();
    const auto full =
        runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"),
                QStringLiteral("--data-dir"), disk.path(), QStringLiteral("read-data")});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains(QStringLiteral(
        "There is not enough free space for the data: the data file needs 49233 bytes")))
        << full.err.toStdString();
    EXPECT_TRUE(full.err.endsWith(QStringLiteral("The download was not started.")));
    EXPECT_TRUE(full.out.isEmpty());
    EXPECT_TRUE(QDir(disk.filePath(QStringLiteral("ReadData"))).entryList(QDir::Files).isEmpty());

    // A read-only card.
    SmallDisk locked(1024 * 1024, true);
    ASSERT_TRUE(locked.reasonUnavailable().empty());
    const auto readOnly =
        runCli({QStringLiteral("--port"), QStringLiteral("sim:logger"),
                QStringLiteral("--data-dir"), locked.path(), QStringLiteral("read-data")});
    EXPECT_EQ(readOnly.exitCode, 1);
    EXPECT_EQ(readOnly.err, QStringLiteral("Error: Can not write data files into the folder %1!")
                                .arg(locked.filePath(QStringLiteral("ReadData"))));
}

// Ctrl-C in `read-data -o x.bin` where x.bin holds a complete download: x.bin
// stays as it was, and the part that arrived is kept beside it and named.
TEST(CliFaults, CtrlCNeverReplacesAFileThatIsThere)
{
    Devsim devsim({QStringLiteral("--memory-bytes"), QStringLiteral("200000")});
    ASSERT_FALSE(devsim.path().isEmpty());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("x.bin"));
    QByteArray before(300'000, '\0');
    for (qsizetype i = 0; i < before.size(); ++i)
        before[i] = static_cast<char>(i * 7 + 3);
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        ASSERT_EQ(earlier.write(before), before.size());
    }

    const auto result = interruptedDownload(devsim, target, 3000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(contentOf(target), before);
    const QString kept = dir.filePath(QStringLiteral("x-incomplete.bin"));
    EXPECT_EQ(result.out, kept);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Reading was aborted")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(kept)) << result.err.toStdString();
    const QByteArray part = contentOf(kept);
    ASSERT_GT(part.size(), 81 + 200'000 - 1);
    EXPECT_NE(part.mid(81, 100), QByteArray(100, '\xFF'));
    EXPECT_EQ(part.right(100), QByteArray(100, '\xFF'));
}

namespace {

// harvane-cli run with arguments as bytes, the way a shell passes a name
// that is not UTF-8 (QProcess can only pass UTF-8).
struct RawResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

RawResult runCliBytes(const std::vector<QByteArray>& arguments, int timeoutMs = 60'000)
{
    QTemporaryDir scratch;
    const QByteArray outPath = QFile::encodeName(scratch.filePath(QStringLiteral("out")));
    const QByteArray errPath = QFile::encodeName(scratch.filePath(QStringLiteral("err")));
    const QByteArray program = HARVANE_CLI_PATH;
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(program.constData(), argv.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    RawResult result;
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (clock.elapsed() > timeoutMs) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return result;
        }
        QThread::msleep(20);
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = contentOf(scratch.filePath(QStringLiteral("out")));
    result.err = contentOf(scratch.filePath(QStringLiteral("err")));
    return result;
}

bool existsAsBytes(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

QByteArray fileAsBytes(const QByteArray& path)
{
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

// The names in a folder, as bytes.
QList<QByteArray> namesIn(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Names that are not UTF-8 ("Kuh" with a Latin-1 u-umlaut: one byte that is
// no UTF-8) on the command line are used exactly as given: --data-dir, -o
// (its folder or its own name) and plot's -o. Nothing lands in a folder
// named with replacement marks, and the paths printed are the names given.
TEST(CliFaults, PathsThatAreNotUtf8LandExactlyWhereAsked)
{
    Devsim devsim({QStringLiteral("--memory-bytes"), QStringLiteral("3000")});
    ASSERT_FALSE(devsim.path().isEmpty());
    const QByteArray port = QFile::encodeName(devsim.path());
    QTemporaryDir dir;
    const QByteArray top = QFile::encodeName(dir.path());

    // --data-dir: a folder made by its bytes, the download in its ReadData.
    const QByteArray dataDir = top + "/Daten-K\xfch";
    const auto read = runCliBytes({"--port", port, "--data-dir", dataDir, "read-data"});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QList<QByteArray> downloads = namesIn(dataDir + "/ReadData");
    ASSERT_EQ(downloads.size(), 1);
    const QByteArray download = dataDir + "/ReadData/" + downloads[0];
    EXPECT_EQ(read.out, download + "\n");
    const QByteArray downloaded = fileAsBytes(download);
    ASSERT_GT(downloaded.size(), 81 + 2999);
    // The same with the --data-dir=DIR form, for a report.
    const auto status = runCliBytes({"--port", port, "--data-dir=" + dataDir, "status"});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_EQ(namesIn(dataDir + "/StatusLogCollar").size(), 1);
    EXPECT_TRUE(status.err.contains("Report: " + dataDir + "/StatusLogCollar/"))
        << status.err.toStdString();

    // -o: a name that is not UTF-8, in a folder that is or is not.
    const QByteArray plainFolder = top + "/plain";
    ASSERT_EQ(::mkdir(plainFolder.constData(), 0777), 0);
    for (const QByteArray& target :
         {plainFolder + "/K\xfch.bin", dataDir + "/cow.bin", dataDir + "/K\xfch.bin"}) {
        SCOPED_TRACE(target.toStdString());
        // Not stored: the herd already holds another memory under this
        // logger and session (the simulated one never changes its start).
        const auto written = runCliBytes({"--port", port, "read-data", "--no-store", "-o", target});
        ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
        EXPECT_EQ(written.out, target + "\n");
        EXPECT_EQ(fileAsBytes(target).mid(81), downloaded.mid(81));
    }
    // And over a file there, when the download is not whole: kept beside.
    const QByteArray earlier = fileAsBytes(plainFolder + "/K\xfch.bin");
    Devsim stalling({QStringLiteral("--memory-bytes"), QStringLiteral("3000"),
                     QStringLiteral("--stall-after"), QString::number(4 + 72 + 1000)});
    ASSERT_FALSE(stalling.path().isEmpty());
    const auto stalled = runCliBytes({"--port", QFile::encodeName(stalling.path()), "read-data",
                                      "--output=" + plainFolder + "/K\xfch.bin"});
    EXPECT_EQ(stalled.exitCode, 1);
    EXPECT_EQ(fileAsBytes(plainFolder + "/K\xfch.bin"), earlier);
    EXPECT_TRUE(stalled.out.startsWith(plainFolder + "/K")) << stalled.out.toStdString();
    EXPECT_TRUE(stalled.out.endsWith("-incomplete.bin\n")) << stalled.out.toStdString();
    EXPECT_TRUE(existsAsBytes(stalled.out.trimmed()));

    // plot -o.
    const QByteArray picture = dataDir + "/K\xfch.png";
    const auto plot = runCliBytes({"plot", plainFolder + "/K\xfch.bin", "-o", picture});
    EXPECT_EQ(plot.exitCode, 0) << plot.err.toStdString();
    EXPECT_EQ(plot.out, picture + "\n");
    EXPECT_TRUE(fileAsBytes(picture).startsWith("\x89PNG"));

    // Nothing under a folder or file name with replacement marks (but the
    // one beside that the message and the output named).
    for (const QByteArray& folder : {top, plainFolder, dataDir, dataDir + "/ReadData"}) {
        for (const QByteArray& name : namesIn(folder)) {
            if (folder + "/" + name != stalled.out.trimmed()) {
                EXPECT_FALSE(name.contains("\xef\xbf\xbd")) << (folder + "/" + name).toStdString();
            }
        }
    }
    // Qt cannot list these names to remove them either.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
}
