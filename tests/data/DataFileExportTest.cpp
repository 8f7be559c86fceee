#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "data/DataStreamDecoder.h"
#include "data/TransferText.h"
#include "tests/support/StreamBuilder.h"
#include "tests/support/Traced.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

const CivilTime PcClock = CivilTime::fromFields(2024, 3, 3, 9, 0, 0);

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray fileBytes(const DataDocument& doc)
{
    return QByteArray(reinterpret_cast<const char*>(DataFile::Signature.data()), 9) + doc.bytes();
}

#ifdef Q_OS_UNIX
// Runs `write` while no file may grow beyond `bytes`, as on a full stick.
bool withFilesLimitedTo(rlim_t bytes, const std::function<bool()>& write)
{
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    const bool result = write();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

#endif

} // namespace

TEST(CsvExport, TemperaturesMatchPrintfForEveryRawValue)
{
    for (int raw = -32768; raw <= 32767; ++raw) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%3.2f",
                      static_cast<double>(static_cast<float>(raw) / 256.0F));
        char got[16];
        const std::size_t n = CsvExport::formatTemperature(static_cast<std::int16_t>(raw), got);
        ASSERT_EQ(std::string(got, n), std::string(expected)) << raw;
    }
}

TEST(CsvExport, ExportNamesSitBesideTheDataFileAndDiffer)
{
    const struct {
        const char* data;
        const char* bt;
        const char* hb;
    } cases[] = {
        {"/d/Cow12.bin", "/d/Cow12BT.csv", "/d/Cow12HB.csv"},
        {"/d/herd.2024/Cow12.bin", "/d/herd.2024/Cow12BT.csv", "/d/herd.2024/Cow12HB.csv"},
        {"/d/Cow.12.bin", "/d/Cow.12BT.csv", "/d/Cow.12HB.csv"},
        {"/d/Cow12", "/d/Cow12BT.csv", "/d/Cow12HB.csv"},
        {"/d/Cow12.binary", "/d/Cow12BT.csv", "/d/Cow12HB.csv"},
        {"/d/Cow12.b", "/d/Cow12BT.csv", "/d/Cow12HB.csv"},
        {"Cow12.bin", "Cow12BT.csv", "Cow12HB.csv"},
        {"/d/.bin", "/d/.binBT.csv", "/d/.binHB.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvExport::exportPath(QString::fromLatin1(c.data), QStringLiteral("BT")),
                  QString::fromLatin1(c.bt));
        EXPECT_EQ(CsvExport::exportPath(QString::fromLatin1(c.data), QStringLiteral("HB")),
                  QString::fromLatin1(c.hb));
    }
}

TEST(CsvExport, FilesByteForByte)
{
    QTemporaryDir dir;
    const DataDocument doc =
        StreamBuilder()
            .timestamp(9, 5, 14, 3, 3, 21)
            .record(38 * 256 + 128, 37 * 256 + 64, 512, 30, 4)
            .bytes({62, 64, 63, 200})
            .record(0, 37 * 256 + 64, 512, 30, 4)
            .bytes({0xAA, 0xAA, 0x01, 0x77}) // empty group, then one still open
            .bytes({0x00})
            .document(12, 0);
    const QString bt = dir.filePath(QStringLiteral("xBT.csv"));
    const QString hb = dir.filePath(QStringLiteral("xHB.csv"));
    ASSERT_TRUE(CsvExport::write(doc, bt, hb, PcClock));
    EXPECT_EQ(readAll(bt),
              QByteArray("Id,Date,BodyTemp,CollarTemp,Activity,DurHeadDown,ChangesHeadPos\r\n"
                         "12,2021-03-03 14:05:09,38.50,37.25,512,30,4\r\n"
                         "12,2021-03-03 14:05:09,,37.25,512,30,4\r\n"
                         "\r"));
    EXPECT_EQ(readAll(hb), QByteArray("Id,Date,\r\n"
                                      "12,2021-03-03 14:05:09,62,64,63\r\n"
                                      "12,2021-03-03 14:05:09\r\n"
                                      "12,2021-03-03 14:05:09,119"
                                      "\r"));
}

TEST(CsvExport, AnEmptyStreamGivesHeadersAndTheFinalReturn)
{
    QTemporaryDir dir;
    const QString bt = dir.filePath(QStringLiteral("aBT.csv"));
    const QString hb = dir.filePath(QStringLiteral("aHB.csv"));
    ASSERT_TRUE(CsvExport::write(StreamBuilder().document(), bt, hb, PcClock));
    EXPECT_EQ(readAll(bt),
              QByteArray("Id,Date,BodyTemp,CollarTemp,Activity,DurHeadDown,ChangesHeadPos\r\n\r"));
    EXPECT_EQ(readAll(hb), QByteArray("Id,Date,\r\n\r"));
    QString error;
    EXPECT_FALSE(CsvExport::write(StreamBuilder().document(), QStringLiteral("/proc/no/aBT.csv"),
                                  hb, PcClock, &error));
    EXPECT_EQ(error, QStringLiteral("Error: Can not write the export file /proc/no/aBT.csv!"));
}

TEST(DataFile, SavesAndLoadsTheSameBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cow12.bin"));
    const DataDocument doc =
        StreamBuilder().timestamp(0, 0, 12, 1, 1, 24).record(256, 256, 1, 1, 1).document();
    ASSERT_TRUE(DataFile::save(path, doc));
    EXPECT_EQ(readAll(path), fileBytes(doc));
    const auto loaded = DataFile::load(path);
    ASSERT_TRUE(loaded.document.has_value()) << loaded.error.toStdString();
    EXPECT_EQ(loaded.document->bytes(), doc.bytes());

    // N = 0: 81 bytes on disk, a header-only document.
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    ASSERT_TRUE(DataFile::save(empty, StreamBuilder().document()));
    EXPECT_EQ(readAll(empty).size(), 81);
    EXPECT_EQ(DataFile::load(empty).document->size(), 72u);
}

TEST(DataFile, RefusesWhatItCannotReadWhole)
{
    QTemporaryDir dir;
    const DataDocument doc = StreamBuilder().record(256, 256, 1, 1, 1).document();
    const QString wrong = dir.filePath(QStringLiteral("wrong.bin"));
    QByteArray bad = fileBytes(doc);
    bad[3] = 0x00;
    writeFile(wrong, bad);
    const QString tiny = dir.filePath(QStringLiteral("tiny.bin"));
    writeFile(tiny, QByteArray("#H4", 3));
    const QString shortFile = dir.filePath(QStringLiteral("short.bin"));
    writeFile(shortFile, fileBytes(doc).left(81 + 5));
    const QString huge = dir.filePath(QStringLiteral("huge.bin"));
    QByteArray hugeBytes = fileBytes(doc);
    hugeBytes[9 + 23] = 0x10; // N of 268 million bytes
    writeFile(huge, hugeBytes);
    const QString longer = dir.filePath(QStringLiteral("longer.bin"));
    writeFile(longer, fileBytes(doc) + QByteArray("trailing junk"));

    EXPECT_EQ(DataFile::load(wrong).error, QStringLiteral("Error: Unsupported file type!"));
    EXPECT_EQ(DataFile::load(tiny).error, QStringLiteral("Error: Unsupported file type!"));
    EXPECT_EQ(DataFile::load(shortFile).error,
              QStringLiteral(
                  "Error: The file short.bin is incomplete: it holds 5 of its 13 data bytes!"));
    EXPECT_TRUE(DataFile::load(huge).error.contains(QStringLiteral("more than any logger holds")));
    EXPECT_TRUE(DataFile::load(dir.filePath(QStringLiteral("none.bin")))
                    .error.startsWith(QStringLiteral("Error: Can not open file")));
    // Bytes past 81 + N are never read.
    ASSERT_TRUE(DataFile::load(longer).document.has_value());
    EXPECT_EQ(DataFile::load(longer).document->bytes(), doc.bytes());
}

// Full disks, failing reads and pipes, as a Unix system makes them.
#ifdef Q_OS_UNIX
TEST(DataFile, ASaveThatFailsHalfWayLeavesTheEarlierFileIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cow12.bin"));
    StreamBuilder small;
    small.record(256, 256, 1, 1, 1);
    ASSERT_TRUE(DataFile::save(path, small.document()));
    const QByteArray before = readAll(path);

    StreamBuilder big;
    while (big.stream().size() < 64 * 1024)
        big.record(300, 300, 2, 2, 2);
    // Files may grow to 4 KiB only: the new file fails part way, like a full
    // memory stick.
    QString error;
    const bool saved64k =
        withFilesLimitedTo(4096, [&] { return DataFile::save(path, big.document(), &error); });

    EXPECT_FALSE(saved64k);
    EXPECT_EQ(error, QStringLiteral("Error: Can not write the data file %1!").arg(path));
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Cow12.bin")});
}

TEST(CsvExport, APairThatDoesNotFitLeavesTheEarlierPairAsItWas)
{
    QTemporaryDir dir;
    const QString bt = dir.filePath(QStringLiteral("CowBT.csv"));
    const QString hb = dir.filePath(QStringLiteral("CowHB.csv"));
    ASSERT_TRUE(
        CsvExport::write(StreamBuilder().record(9600, 5376, 1, 2, 3).document(), bt, hb, PcClock));
    const QByteArray oldBt = readAll(bt);
    const QByteArray oldHb = readAll(hb);

    // Few records and many heart-rate groups: the new record file fits under
    // the size limit, the new heart-rate file does not.
    StreamBuilder builder;
    builder.timestamp(0, 0, 12, 1, 6, 24).record(9700, 5376, 7, 8, 9);
    for (int i = 0; i < 400; ++i)
        builder.bytes({0xAA, 60, 61, 62, 63, 64, 65, 66, 67});
    const DataDocument doc = builder.document();
    QString error;
    const bool written =
        withFilesLimitedTo(4096, [&] { return CsvExport::write(doc, bt, hb, PcClock, &error); });

    EXPECT_FALSE(written);
    EXPECT_EQ(error, QStringLiteral("Error: Can not write the export file %1!").arg(hb));
    EXPECT_EQ(readAll(bt), oldBt);
    EXPECT_EQ(readAll(hb), oldHb);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("CowBT.csv"), QStringLiteral("CowHB.csv")}));
    // Without the limit the same pair is written whole.
    ASSERT_TRUE(CsvExport::write(doc, bt, hb, PcClock));
    EXPECT_TRUE(readAll(bt).contains("37.89"));
    EXPECT_GT(readAll(hb).size(), 4096);
}

TEST(DataFile, AReadErrorIsReportedAsOne)
{
    // Reading this process's memory at address 0 fails with an I/O error, as
    // a failing stick or disk does part way through a file.
    EXPECT_EQ(DataFile::load(QStringLiteral("/proc/self/mem")).error,
              QStringLiteral("Error: Can not read the file /proc/self/mem!"));
}

TEST(DataFile, WhatIsNotAPlainFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("cow.bin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening a pipe with no writer would wait for ever.
    for (const QString& path : {pipe, dir.path(), QStringLiteral("/dev/zero")})
        EXPECT_EQ(DataFile::load(path).error,
                  QStringLiteral("Error: %1 is not a data file!").arg(path));
}

// Save and export: the data file and its CSV files replaced as one set, also
// through symbolic links and when killed part way.
namespace {

// A data file and its two CSV files, as bytes.
struct Set {
    QByteArray data;
    QByteArray records;
    QByteArray groups;
    bool operator==(const Set&) const = default;
};

// The set Save writes for a document, made here for comparison.
Set setOf(const DataDocument& document)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("x.bin"));
    QString error;
    EXPECT_TRUE(CsvExport::save(data, document, PcClock, &error)) << error.toStdString();
    return {readAll(data), readAll(dir.filePath(QStringLiteral("xBT.csv"))),
            readAll(dir.filePath(QStringLiteral("xHB.csv")))};
}

// Everything in a folder, hidden files included.
QStringList everythingIn(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

DataDocument cow()
{
    return StreamBuilder()
        .timestamp(0, 0, 6, 1, 2, 25)
        .record(9856, 5120, 250, 3, 2)
        .bytes({70, 72, 71})
        .document(12, 4);
}

struct Files {
    QString folder;
    QString data = QDir(folder).filePath(QStringLiteral("Cow 12.bin"));
    QString records = QDir(folder).filePath(QStringLiteral("Cow 12BT.csv"));
    QString groups = QDir(folder).filePath(QStringLiteral("Cow 12HB.csv"));

    [[nodiscard]] Set read() const { return {readAll(data), readAll(records), readAll(groups)}; }
    void write(const Set& set) const
    {
        writeFile(data, set.data);
        writeFile(records, set.records);
        writeFile(groups, set.groups);
    }
};

struct Outcome {
    bool killed = false;
    int exitCode = -1;
    QString err;
};

Outcome run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    if (program.endsWith(QLatin1String("strace")))
        process.setProcessEnvironment(tracedEnvironment());
    process.start(program, arguments);
    process.waitForFinished(60'000);
    return {process.exitStatus() == QProcess::CrashExit, process.exitCode(),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// `program` under strace, killed at the `n`th call of `call`.
Outcome runKilledAt(const QString& call, int n, const QString& program,
                    const QStringList& arguments)
{
    return run(
        QStringLiteral("strace"),
        QStringList{QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-e"), QStringLiteral("trace=") + call, QStringLiteral("-e"),
                    QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(n), program} +
            arguments);
}

} // namespace

// A user who links Cow12BT.csv into a shared folder expects the shared file
// to be brought up to date and the link to stay where it is.
TEST(FileSetReplacement, ALinkStaysAndTheFileItLeadsToIsReplaced)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("herd"));
    QDir(root.path()).mkpath(QStringLiteral("shared"));
    const QString herd = root.filePath(QStringLiteral("herd"));
    const QString shared = root.filePath(QStringLiteral("shared"));
    const QString data = herd + QStringLiteral("/Cow12.bin");
    const QString records = herd + QStringLiteral("/Cow12BT.csv");
    const QString groups = herd + QStringLiteral("/Cow12HB.csv");
    const QString sharedRecords = shared + QStringLiteral("/records.csv");
    const QString sharedData = shared + QStringLiteral("/cow.bin");
    writeFile(sharedRecords, "earlier records");
    writeFile(sharedData, "earlier data");
    // A relative link to a file that is there, an absolute link to one that
    // is not there yet, and a link for the data file itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("../shared/records.csv"), records));
    ASSERT_TRUE(QFile::link(shared + QStringLiteral("/groups.csv"), groups));
    ASSERT_TRUE(QFile::link(sharedData, data));

    const Set expected = setOf(cow());
    QString error;
    ASSERT_TRUE(CsvExport::save(data, cow(), PcClock, &error)) << error.toStdString();

    for (const QString& link : {data, records, groups})
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
    EXPECT_EQ(QFileInfo(records).symLinkTarget(), sharedRecords);
    EXPECT_EQ(readAll(sharedRecords), expected.records);
    EXPECT_EQ(readAll(shared + QStringLiteral("/groups.csv")), expected.groups);
    EXPECT_EQ(readAll(sharedData), expected.data);
    // Read through the names the user knows.
    EXPECT_EQ(readAll(records), expected.records);
    EXPECT_EQ(everythingIn(herd),
              (QStringList{QStringLiteral("Cow12.bin"), QStringLiteral("Cow12BT.csv"),
                           QStringLiteral("Cow12HB.csv")}));
    EXPECT_EQ(everythingIn(shared),
              (QStringList{QStringLiteral("cow.bin"), QStringLiteral("groups.csv"),
                           QStringLiteral("records.csv")}));

    // The command-line export: the paths it prints are there, and links.
    QProcess cli;
    cli.start(QStringLiteral(HARVANE_CLI_PATH), {QStringLiteral("export"), data});
    ASSERT_TRUE(cli.waitForFinished(30'000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QStringList printed =
        QString::fromLocal8Bit(cli.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    EXPECT_EQ(printed, (QStringList{records, groups}));
    for (const QString& path : printed) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << path.toStdString();
    }
    EXPECT_EQ(readAll(sharedRecords), expected.records);
}

TEST(FileSetReplacement, ALinkToWhatIsNotAFileIsRefusedAndNothingChanges)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Cow12.bin"));
    const QString records = dir.filePath(QStringLiteral("Cow12BT.csv"));
    const QString groups = dir.filePath(QStringLiteral("Cow12HB.csv"));
    QDir(dir.path()).mkpath(QStringLiteral("folder"));
    struct Case {
        const char* name;
        QString recordsTarget;
        QString groupsTarget;
        QString message;
    };
    const Case cases[] = {
        {"a device", QStringLiteral("/dev/null"), QString(),
         QStringLiteral("Error: %1 leads to /dev/null, which is not a file: it is left as it is!")
             .arg(records)},
        {"a folder", dir.filePath(QStringLiteral("folder")), QString(),
         QStringLiteral("Error: %1 leads to %2, which is not a file: it is left as it is!")
             .arg(records, dir.filePath(QStringLiteral("folder")))},
        {"one file for both", dir.filePath(QStringLiteral("both.csv")),
         dir.filePath(QStringLiteral("both.csv")),
         QStringLiteral("Error: %1 and %2 are the same file: it can not hold both!")
             .arg(records, groups)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(records);
        QFile::remove(groups);
        writeFile(dir.filePath(QStringLiteral("both.csv")), "earlier");
        ASSERT_TRUE(QFile::link(c.recordsTarget, records));
        if (c.groupsTarget.isEmpty())
            writeFile(groups, "earlier groups");
        else
            ASSERT_TRUE(QFile::link(c.groupsTarget, groups));
        const QStringList before = everythingIn(dir.path());

        QString error;
        EXPECT_FALSE(CsvExport::save(data, cow(), PcClock, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(CsvExport::write(cow(), records, groups, PcClock, &error)); // the export alike
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(everythingIn(dir.path()), before);
        EXPECT_EQ(QFileInfo(records).symLinkTarget(), c.recordsTarget);
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("both.csv"))), QByteArray("earlier"));
        EXPECT_FALSE(QFileInfo::exists(data));
    }
}

TEST(FileSetReplacement, NewFilesKeepThePermissionsOfTheFilesTheyReplace)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Cow12.bin"));
    const QString records = dir.filePath(QStringLiteral("Cow12BT.csv"));
    writeFile(data, "earlier");
    writeFile(records, "earlier");
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(records).constData(), 0604), 0);
    ASSERT_TRUE(CsvExport::save(data, cow(), PcClock));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat(QFile::encodeName(records).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
    EXPECT_EQ(DataFile::load(data).document->bytes(), cow().bytes());
}

TEST(FileSetKill, AKilledSaveOrExportLeavesTheEarlierSetOrTheNewOneOnceOpenedAgain)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "needs strace (scripts/setup.sh installs it) to kill at a chosen call";
    if (run(QStringLiteral("strace"),
            {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")})
            .exitCode != 0)
        GTEST_SKIP() << "strace cannot trace here (no ptrace)";

    // Two downloads of the same cow: the earlier set, and the new one.
    const DataDocument earlier = StreamBuilder()
                                     .timestamp(0, 0, 6, 1, 2, 25)
                                     .record(9856, 5120, 250, 3, 2)
                                     .bytes({70, 72, 71})
                                     .document(12, 4);
    StreamBuilder later;
    later.timestamp(0, 0, 6, 1, 3, 25);
    for (int i = 0; i < 300; ++i)
        later.record(9900 + i, 5200, 300 + i, 4, 1).bytes({0xAA, 60, 61, 62});
    const Set before = setOf(earlier);
    const Set after = setOf(later.document(12, 4));
    ASSERT_NE(before.records, after.records);

    QTemporaryDir sourceDir;
    const QString source = sourceDir.filePath(QStringLiteral("new.bin"));
    writeFile(source, after.data);

    struct Case {
        const char* name;
        QString program;
        bool savesData; // Save replaces the data file too; export only reads it
    };
    const Case cases[] = {{"export", QStringLiteral(HARVANE_CLI_PATH), false},
                          {"Save", QStringLiteral(HARVANE_TEST_SAVE_PATH), true}};
    const QStringList calls{
        QStringLiteral("rename"),   QStringLiteral("renameat"), QStringLiteral("renameat2"),
        QStringLiteral("link"),     QStringLiteral("linkat"),   QStringLiteral("unlink"),
        QStringLiteral("unlinkat"), QStringLiteral("fsync"),    QStringLiteral("fdatasync")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const Files files{dir.path()};
        const QStringList clean{QFileInfo(files.data).fileName(),
                                QFileInfo(files.records).fileName(),
                                QFileInfo(files.groups).fileName()};
        // An export writes the CSV files of the data file that is there.
        const Set old = c.savesData ? before : Set{after.data, before.records, before.groups};
        const QStringList arguments = c.savesData
                                          ? QStringList{source, files.data}
                                          : QStringList{QStringLiteral("export"), files.data};
        int kills = 0;
        int keptOld = 0;
        int madeNew = 0;
        for (const QString& call : calls) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(QStringLiteral("%1 #%2").arg(call).arg(n).toStdString());
                ASSERT_LT(n, 100);
                files.write(old);
                ASSERT_EQ(everythingIn(dir.path()), clean);
                const Outcome killed = runKilledAt(call, n, c.program, arguments);
                if (!killed.killed) {
                    if (killed.err.contains(QStringLiteral("invalid system call")))
                        break; // not a call of this machine
                    EXPECT_EQ(killed.exitCode, 0) << killed.err.toStdString();
                    EXPECT_EQ(files.read(), after);
                    EXPECT_EQ(everythingIn(dir.path()), clean);
                    break;
                }
                ++kills;
                // With nothing beside them, the files are a whole set already.
                if (everythingIn(dir.path()) == clean) {
                    EXPECT_TRUE(files.read() == old || files.read() == after);
                }
                // The next opening finishes what the kill left, also when it
                // is killed itself at its first rename.
                runKilledAt(QStringLiteral("rename"), 1, QStringLiteral(HARVANE_CLI_PATH),
                            {QStringLiteral("info"), files.data});
                const Outcome opened =
                    run(QStringLiteral(HARVANE_CLI_PATH), {QStringLiteral("info"), files.data});
                EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
                const Set now = files.read();
                EXPECT_TRUE(now == old || now == after)
                    << "data " << (now.data == old.data) << (now.data == after.data) << ", BT "
                    << (now.records == old.records) << (now.records == after.records) << ", HB "
                    << (now.groups == old.groups) << (now.groups == after.groups);
                EXPECT_EQ(everythingIn(dir.path()), clean);
                keptOld += now == old ? 1 : 0;
                madeNew += now == after ? 1 : 0;
            }
        }
        // Killed before and after the moment the new set counts.
        EXPECT_GE(kills, 10);
        EXPECT_GT(keptOld, 0);
        EXPECT_GT(madeNew, 0);
    }
}
#endif

// The progress line the read dialog, the base download and harvane-cli show.
TEST(TransferText, SaysHowFarHowFastAndHowLongStill)
{
    const struct {
        std::uint64_t stored, total;
        double rate;
        bool withTimeLeft;
        const char* text;
    } cases[] = {
        {0, 20000, 0, true, "0 of 20000 bytes"},
        {3000, 20000, 2390, true, "3000 of 20000 bytes · 2390 bytes/s · 7 s left"},
        {3000, 20000, 2390, false, "3000 of 20000 bytes · 2390 bytes/s"},
        {20000, 20000, 2390, true, "20000 of 20000 bytes · 2390 bytes/s"},
        {0, 67104864, 5760, true, "0 of 67104864 bytes · 5760 bytes/s · 3 h 14 min left"},
        {0, 1000000, 5760, true, "0 of 1000000 bytes · 5760 bytes/s · 2 min 54 s left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferText::describe(c.stored, c.total, c.rate, c.withTimeLeft),
                  QString::fromUtf8(c.text));
}

TEST(DataFile, ASizeNoLoggerHoldsIsRefusedWithItsNumber)
{
    EXPECT_TRUE(DataFile::refusedDataSize(0).isEmpty());
    EXPECT_TRUE(DataFile::refusedDataSize(DataFile::MaxDataBytes).isEmpty());
    const QString refusal = DataFile::refusedDataSize(DataFile::MaxDataBytes + 1);
    EXPECT_EQ(refusal, QStringLiteral("The logger reports 67104865 bytes of data, more than any "
                                      "logger holds. The data cannot be read."));
}
