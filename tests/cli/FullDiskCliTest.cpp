// harvane-cli with its data folder on a small disk of its own that is full:
// a report or log the disk does not take is said, never named as written, and
// the command exits 1. The disk is a tmpfs mounted in a mount namespace of
// the command's own (unshare), so nothing of it is seen outside.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// `unshare` with the right to mount: as root a mount namespace, otherwise
// a user namespace too.
QStringList unshareOptions()
{
    return ::geteuid() == 0 ? QStringList{QStringLiteral("-m")}
                            : QStringList{QStringLiteral("-r"), QStringLiteral("-m")};
}

// Runs the command with a 64 KiB disk mounted on `folder`, filled up first.
// Exit code 97: the disk could not be made.
Outcome runOnFullDisk(const QString& folder, const QStringList& command)
{
    const QString script = QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 97; "
                                          "dd if=/dev/zero of=\"$1/.filler\" bs=4096 2>/dev/null; "
                                          "shift; exec \"$@\"");
    QProcess process;
    process.start(QStringLiteral("unshare"),
                  unshareOptions() +
                      QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script,
                                  QStringLiteral("sh"), folder} +
                      command);
    Outcome outcome;
    outcome.finished = process.waitForFinished(60'000);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return outcome;
}

} // namespace

TEST(FullDiskCli, AReportOrLogTheDiskDoesNotTakeIsSaidAndFails)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "needs unshare (util-linux) to mount a small disk";
    {
        QTemporaryDir probe;
        const Outcome mounted = runOnFullDisk(probe.path(), {QStringLiteral("true")});
        if (mounted.exitCode != 0)
            GTEST_SKIP() << "cannot mount a small disk here: " << mounted.err.toStdString();
    }
    // A logging logger on a pseudo-terminal, for the surveillance.
    QProcess devsim;
    devsim.start(QStringLiteral(HARVANE_DEVSIM_PATH),
                 {QStringLiteral("logger"), QStringLiteral("--logging")});
    ASSERT_TRUE(devsim.waitForReadyRead(10'000));
    const QString loggerPort = QString::fromLocal8Bit(devsim.readLine()).trimmed();

    const QString report = QStringLiteral("Error: Can not create the status report!");
    const QString log = QStringLiteral("Error: Can not write the Log-file ");
    struct Case {
        QString port;
        QStringList command;
        const char* folder;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("sim:logger"), {QStringLiteral("status")}, "StatusLogCollar", report},
        {QStringLiteral("sim:base"),
         {QStringLiteral("base-status"), QStringLiteral("--implant"), QStringLiteral("7")},
         "StatusLogBase",
         report},
        {loggerPort,
         {QStringLiteral("surveillance"), QStringLiteral("--seconds"), QStringLiteral("2")},
         "SurveillanceLog",
         log},
        {QStringLiteral("sim:base"),
         {QStringLiteral("vicinity"), QStringLiteral("--seconds"), QStringLiteral("2")},
         "InVicinityLog",
         log},
        {QStringLiteral("sim:base"),
         {QStringLiteral("implant-surveillance"), QStringLiteral("--seconds"), QStringLiteral("2")},
         "ImplantLog",
         log},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir data;
        const Outcome outcome = runOnFullDisk(
            data.path(), QStringList{QStringLiteral(HARVANE_CLI_PATH), QStringLiteral("--port"),
                                     c.port, QStringLiteral("--data-dir"), data.path()} +
                             c.command);
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(c.message)) << outcome.err.toStdString();
        // Nothing named that is not there.
        EXPECT_FALSE(outcome.err.contains(QStringLiteral("Report:"))) << outcome.err.toStdString();
        EXPECT_FALSE(outcome.err.contains(QStringLiteral("Log:"))) << outcome.err.toStdString();
        // The disk was the command's own: it is gone with it, and nothing
        // was written here.
        EXPECT_FALSE(QDir(data.filePath(QString::fromLatin1(c.folder))).exists());
    }
    devsim.terminate();
    devsim.waitForFinished(10'000);
}
