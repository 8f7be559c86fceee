// The store under faults, with harvane-cli as separate processes: killed at
// a chosen write, on a full disk, and two importers at the same moment.

#include "tests/herd/HerdFixture.h"
#include "tests/support/Traced.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QDateTime March(QDate(2024, 3, 1), QTime(6, 0, 0));

class HerdFaults : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString url;

    void SetUp() override
    {
        url = QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("herd.sqlite"));
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    Finished import(const QStringList& files)
    {
        return run(QStringLiteral(HARVANE_CLI_PATH),
                   QStringList{QStringLiteral("herd"), QStringLiteral("import")} + files +
                       QStringList{QStringLiteral("--store"), url});
    }
};

} // namespace

TEST_F(HerdFaults, AnImportKilledAtAnyWriteLeavesTheStoreAsItWasBeforeOrWithAllOfTheFile)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    const LoggerSession small(12, 7, March, 60'000, 1);
    const LoggerSession big(13, 8, March, 8'000'000, 2);
    const QString first = small.save(path(QStringLiteral("small.bin")), 60'000);
    const QString second = big.save(path(QStringLiteral("big.bin")), 8'000'000);
    ASSERT_EQ(import({first}).exitCode, 0);
    // The store before the big file: kept aside, and put back before each kill.
    const QString storeFile = path(QStringLiteral("herd.sqlite"));
    const QString saved = path(QStringLiteral("saved.sqlite"));
    ASSERT_TRUE(QFile::copy(storeFile, saved));
    const auto restore = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(storeFile + QLatin1String(suffix));
        return QFile::copy(saved, storeFile);
    };
    const QList<QByteArray> sessions{big.header(8'000'000)};
    const QString before = herdFingerprint(url, sessions);
    ASSERT_TRUE(before.endsWith(QStringLiteral("session 0 0")));

    const auto traced = [&](const QStringList& options) {
        return run(strace, QStringList{QStringLiteral("-f")} + options +
                               QStringList{QStringLiteral(HARVANE_CLI_PATH), QStringLiteral("herd"),
                                           QStringLiteral("import"), second,
                                           QStringLiteral("--store"), url});
    };
    // The store with the whole file, and how many writes that takes.
    const QString counts = path(QStringLiteral("counts.txt"));
    const Finished counted =
        traced({QStringLiteral("-c"), QStringLiteral("-o"), counts, QStringLiteral("-e"),
                QStringLiteral("trace=pwrite64,fdatasync")});
    if (counted.exitCode != 0)
        GTEST_SKIP() << "strace cannot trace here: " << counted.err.toStdString();
    const QString after = herdFingerprint(url, sessions);
    ASSERT_TRUE(after.contains(QStringLiteral("Implant 8 / Logger 13")));
    ASSERT_TRUE(after.endsWith(QStringLiteral("session 1 8000000")));
    QFile countFile(counts);
    ASSERT_TRUE(countFile.open(QIODevice::ReadOnly));
    // "% time  seconds  usecs/call  calls  [errors]  syscall"
    int writes = 0;
    int syncs = 0;
    for (const QString& line : QString::fromUtf8(countFile.readAll()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() >= 5 && fields.last() == QLatin1String("pwrite64"))
            writes = fields[3].toInt();
        if (fields.size() >= 5 && fields.last() == QLatin1String("fdatasync"))
            syncs = fields[3].toInt();
    }
    ASSERT_GT(writes, 100);
    ASSERT_GT(syncs, 0);

    // Killed at its first write, at every eighth of its writes, and at each
    // of its syncs (SQLite syncs with fdatasync): the store is as before (killed before the commit)
    // or has all of the file (killed after it, e.g. while the log is copied into the database
    // file), never a part.
    std::vector<std::pair<QString, int>> kills{{QStringLiteral("pwrite64"), 1}};
    for (int eighth = 1; eighth < 8; ++eighth)
        kills.emplace_back(QStringLiteral("pwrite64"), writes * eighth / 8);
    for (int sync = 1; sync <= syncs; ++sync)
        kills.emplace_back(QStringLiteral("fdatasync"), sync);
    int old = 0;
    for (const auto& [call, when] : kills) {
        ASSERT_TRUE(restore());
        const QString injection = QStringLiteral("%1:signal=KILL:when=%2").arg(call).arg(when);
        const Finished f = traced({QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                   QStringLiteral("-e"), QStringLiteral("trace=") + call,
                                   QStringLiteral("-e"), QStringLiteral("inject=") + injection});
        EXPECT_TRUE(f.crashed || f.exitCode == 137) << injection.toStdString();
        const QString now = herdFingerprint(url, sessions);
        EXPECT_TRUE(now == before || now == after)
            << "killed at " << injection.toStdString() << " left:\n"
            << now.toStdString();
        if (now == before)
            ++old;
    }
    // The import's own writes come first: the first kills find it unfinished.
    EXPECT_GE(old, 3);
    // Put back after the last kill, the file goes in whole, and once.
    ASSERT_TRUE(restore());
    EXPECT_EQ(import({second}).exitCode, 0);
    EXPECT_EQ(herdFingerprint(url, sessions), after);
    EXPECT_TRUE(import({second}).out.contains(QStringLiteral(": 0 new records")));
}

TEST_F(HerdFaults, AFullDiskFailsTheImportAndLeavesTheStoreAsItWas)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare is not installed";
    const LoggerSession small(12, 7, March, 40'000, 1);
    const LoggerSession big(13, 8, March, 6'000'000, 2);
    const LoggerSession later(14, 9, March, 30'000, 3);
    const QString a = small.save(path(QStringLiteral("a.bin")), 40'000);
    const QString b = big.save(path(QStringLiteral("b.bin")), 6'000'000);
    const QString c = later.save(path(QStringLiteral("c.bin")), 30'000);
    QDir().mkpath(path(QStringLiteral("disk")));
    QDir().mkpath(path(QStringLiteral("out")));
    const QString store = QStringLiteral("sqlite:") + path(QStringLiteral("disk/herd.sqlite"));
    const QString cli = QStringLiteral(HARVANE_CLI_PATH);
    // On a 1 MiB file system: the small file fits, the large one does not;
    // afterwards the store still takes what fits.
    const QString script =
        QStringLiteral(
            "mount -t tmpfs -o size=1m tmpfs '%1' || exit 77\n"
            "'%2' herd import '%3' --store '%4' >/dev/null || exit 78\n"
            "'%2' herd animals --store '%4' > '%6/before.txt'\n"
            "'%2' herd import '%5' --store '%4' > '%6/full.txt' 2>&1; echo $? > '%6/full.status'\n"
            "'%2' herd animals --store '%4' > '%6/after.txt'\n"
            "'%2' herd import '%7' --store '%4' > '%6/later.txt' 2>&1; echo $? > "
            "'%6/later.status'\n")
            .arg(path(QStringLiteral("disk")), cli, a, store, b, path(QStringLiteral("out")), c);
    const Finished f =
        run(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    if (f.exitCode == 77)
        GTEST_SKIP() << "cannot mount a small file system here: " << f.err.toStdString();
    ASSERT_EQ(f.exitCode, 0) << f.err.toStdString();
    const auto read = [&](const char* name) {
        QFile file(path(QStringLiteral("out/%1").arg(QLatin1String(name))));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).trimmed();
    };
    EXPECT_EQ(read("full.status"), QStringLiteral("1"));
    EXPECT_TRUE(read("full.txt").contains(QStringLiteral("is full")))
        << read("full.txt").toStdString();
    EXPECT_EQ(read("after.txt"), read("before.txt"));
    EXPECT_EQ(read("before.txt").count(QLatin1Char('\n')), 1);
    EXPECT_EQ(read("later.status"), QStringLiteral("0")) << read("later.txt").toStdString();
}

// Two importers on one store, of either backend.
class HerdImporters : public HerdBackendTest {};

INSTANTIATE_TEST_SUITE_P(Backends, HerdImporters, ::testing::ValuesIn(herdTestBackends()),
                         herdBackendName);

TEST_P(HerdImporters, TwoImportersOfOverlappingDownloadsStoreEachRecordOnce)
{
    const LoggerSession session(12, 7, March, 6'000'000, 1);
    const LoggerSession other(13, 8, March, 2'000'000, 2);
    // Pairs that overlap: the shorter and the longer download of a session
    // in either process, and one that also brings another session.
    const QString shorter = session.save(path(QStringLiteral("a/short.bin")), 4'000'000);
    const QString longer = session.save(path(QStringLiteral("b/long.bin")), 6'000'000);
    const QString third = other.save(path(QStringLiteral("b/other.bin")), 2'000'000);
    const std::size_t records =
        RecordIndex(session.download(6'000'000), CivilTime()).completeRecords();
    const std::size_t otherRecords =
        RecordIndex(other.download(2'000'000), CivilTime()).completeRecords();

    for (int round = 0; round < 3; ++round) {
        QTemporaryDir storeFolder;
        const QString store = herdTestStoreUrl(GetParam(), storeFolder);
        QProcess one;
        QProcess two;
        const QStringList first = round == 1 ? QStringList{longer, third} : QStringList{shorter};
        const QStringList second = round == 1 ? QStringList{shorter} : QStringList{longer, third};
        one.start(QStringLiteral(HARVANE_CLI_PATH),
                  QStringList{QStringLiteral("herd"), QStringLiteral("import")} + first +
                      QStringList{QStringLiteral("--store"), store});
        two.start(QStringLiteral(HARVANE_CLI_PATH),
                  QStringList{QStringLiteral("herd"), QStringLiteral("import")} + second +
                      QStringList{QStringLiteral("--store"), store});
        ASSERT_TRUE(one.waitForFinished(300'000) && two.waitForFinished(300'000));
        EXPECT_EQ(one.exitCode(), 0) << one.readAllStandardError().toStdString();
        EXPECT_EQ(two.exitCode(), 0) << two.readAllStandardError().toStdString()
                                     << two.readAllStandardOutput().toStdString();
        // The new records both report add up to what the files hold.
        std::size_t reported = 0;
        const QString out =
            QString::fromUtf8(one.readAllStandardOutput() + two.readAllStandardOutput());
        const QRegularExpression line(QStringLiteral(": (\\d+) new records"));
        for (auto it = line.globalMatch(out); it.hasNext();)
            reported += it.next().captured(1).toULongLong();
        EXPECT_EQ(reported, records + otherRecords) << out.toStdString();

        QString error;
        auto opened = HerdStore::open(*StoreLocation::parse(store, &error));
        ASSERT_TRUE(opened.store);
        const auto cow = opened.store->animal(QStringLiteral("Implant 7 / Logger 12"));
        ASSERT_TRUE(cow);
        EXPECT_EQ(opened.store->timeline(cow->id)->recordCount(), records);
        EXPECT_EQ(opened.store->animals().size(), 2U);
        opened.store.reset();
        herdTestDropStore(GetParam(), storeFolder);
    }
}
