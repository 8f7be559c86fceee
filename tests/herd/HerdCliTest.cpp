#include "tests/herd/HerdFixture.h"

#include "herd/HerdSchema.h"
#include "herd/SqliteConnection.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

struct CliRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

// harvane-cli as a user runs it.
CliRun cli(const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(HARVANE_CLI_PATH), arguments);
    process.waitForFinished(120'000);
    CliRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    run.out = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

const QDateTime March(QDate(2024, 3, 1), QTime(6, 0, 0));

class HerdCli : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString store;

    void SetUp() override
    {
        store = QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("herd.sqlite"));
    }
    // A herd sub-command on the test's store, unless the arguments name one.
    CliRun herd(const QStringList& arguments)
    {
        const QStringList own = arguments.contains(QStringLiteral("--store"))
                                    ? QStringList{}
                                    : QStringList{QStringLiteral("--store"), store};
        return cli(QStringList{QStringLiteral("herd")} + arguments + own);
    }
    QString path(const QString& name) const { return folder.filePath(name); }
};

} // namespace

TEST_F(HerdCli, ImportSaysPerFileWhatItStoredAndFailsWhenAFileIsRefused)
{
    const LoggerSession a(12, 7, March, 40'000, 1);
    const LoggerSession b(13, 8, March, 30'000, 2);
    const QString fileA = a.save(path(QStringLiteral("visit/ReadData/a.bin")), 40'000);
    const QString fileB =
        b.save(path(QStringLiteral("visit/Downloads/DldImpID8LogID13.bin")), 30'000);
    QFile junk(path(QStringLiteral("visit/zz.bin")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no data file");
    junk.close();
    const std::size_t recordsA = RecordIndex(a.download(40'000), CivilTime()).completeRecords();
    const std::size_t recordsB = RecordIndex(b.download(30'000), CivilTime()).completeRecords();

    CliRun run = herd({QStringLiteral("import"), path(QStringLiteral("visit"))});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 3) << run.out.join('\n').toStdString();
    EXPECT_EQ(run.out[0],
              QStringLiteral("%1: %2 new records, 0 already stored").arg(fileB).arg(recordsB));
    EXPECT_EQ(run.out[1],
              QStringLiteral("%1: %2 new records, 0 already stored").arg(fileA).arg(recordsA));
    EXPECT_EQ(run.out[2], QStringLiteral("%1: Error: Unsupported file type!").arg(junk.fileName()));

    run = herd({QStringLiteral("import"), fileA, fileB});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(
        run.out,
        (QStringList{
            QStringLiteral("%1: 0 new records, %2 already stored").arg(fileA).arg(recordsA),
            QStringLiteral("%1: 0 new records, %2 already stored").arg(fileB).arg(recordsB)}));
    // Where they came from, told by their folders.
    run = herd({QStringLiteral("downloads")});
    ASSERT_EQ(run.out.size(), 3);
    EXPECT_EQ(run.out[0], QStringLiteral("imported,source,logger_id,implant_id,logging_start,bytes,"
                                         "records,new_records,clock_offset_s,path"));
    EXPECT_TRUE(run.out[1].contains(QStringLiteral(",base,13,8,2024-03-01 06:00:00,30000,")))
        << run.out[1].toStdString();
    EXPECT_TRUE(run.out[2].contains(QStringLiteral(",cable,12,7,")));
    EXPECT_TRUE(run.out[2].endsWith(QStringLiteral(",,") + fileA)) << run.out[2].toStdString();
}

TEST_F(HerdCli, AnimalsAreListedNamedAndDeployedFromTheCommandLine)
{
    const LoggerSession a(12, 7, March, 17 * 1440 * 4, 1);
    const QString file = a.save(path(QStringLiteral("a.bin")), 17 * 1440 * 4);
    ASSERT_EQ(herd({QStringLiteral("import"), file}).exitCode, 0);
    const QString automatic = QStringLiteral("Implant 7 / Logger 12");
    EXPECT_EQ(herd({QStringLiteral("animal"), automatic, QStringLiteral("--rename"),
                    QStringLiteral("Berta, the first")})
                  .exitCode,
              0);
    EXPECT_EQ(herd({QStringLiteral("animal"), QStringLiteral("Berta, the first"),
                    QStringLiteral("--ear-tag"), QStringLiteral("DE 0123")})
                  .exitCode,
              0);
    EXPECT_EQ(
        herd({QStringLiteral("animal"), QStringLiteral("Clara"), QStringLiteral("--add")}).exitCode,
        0);
    const CliRun moved =
        herd({QStringLiteral("deploy"), QStringLiteral("--animal"), QStringLiteral("Clara"),
              QStringLiteral("--logger"), QStringLiteral("12"), QStringLiteral("--implant"),
              QStringLiteral("7"), QStringLiteral("--from"), QStringLiteral("2024-03-02 12:00")});
    EXPECT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_EQ(moved.out.size(), 2);

    const CliRun animals = herd({QStringLiteral("animals")});
    ASSERT_EQ(animals.exitCode, 0);
    ASSERT_EQ(animals.out.size(), 3) << animals.out.join('\n').toStdString();
    EXPECT_EQ(animals.out[0],
              QStringLiteral(
                  "animal,ear_tag,logger_id,implant_id,first,last,records,latest_body_temp_c"));
    // Times in the store's time zone (central Europe here: an hour ahead of
    // UTC in March, as the logger's clock).
    EXPECT_TRUE(animals.out[1].startsWith(QStringLiteral(
        "\"Berta, the first\",DE 0123,12,7,2024-03-01 06:01:00,2024-03-02 11:59:00,")))
        << animals.out[1].toStdString();
    EXPECT_TRUE(animals.out[2].startsWith(QStringLiteral("Clara,,12,7,2024-03-02 12:00:00,")))
        << animals.out[2].toStdString();
    const QStringList fields = animals.out[2].split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 8);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d\.\d\d$)")).match(fields[7]).hasMatch());

    // Ending a deployment, then merging.
    EXPECT_EQ(herd({QStringLiteral("deploy"), QStringLiteral("--animal"), QStringLiteral("Clara"),
                    QStringLiteral("--end"), QStringLiteral("2024-03-03")})
                  .exitCode,
              0);
    EXPECT_EQ(herd({QStringLiteral("animal"), QStringLiteral("Clara"),
                    QStringLiteral("--merge-into"), QStringLiteral("Berta, the first")})
                  .exitCode,
              0);
    // Clara's deployment met Berta's: one deployment, now of the user's.
    const CliRun deployments = herd({QStringLiteral("deployments")});
    ASSERT_EQ(deployments.out.size(), 2) << deployments.out.join('\n').toStdString();
    EXPECT_TRUE(deployments.out[1].startsWith(
        QStringLiteral("\"Berta, the first\",12,7,2024-03-01 06:01:00,2024-03-03 00:00:00,user,")))
        << deployments.out[1].toStdString();
}

TEST_F(HerdCli, BadInputGetsAMessageAndExitStatus)
{
    const LoggerSession a(12, 7, March, 20'000, 1);
    const QString file = a.save(path(QStringLiteral("a.bin")), 20'000);
    ASSERT_EQ(herd({QStringLiteral("import"), file}).exitCode, 0);
    // A store of a newer schema, a folder that is no store.
    const QString newer = folder.filePath(QStringLiteral("newer.sqlite"));
    QFile::copy(folder.filePath(QStringLiteral("herd.sqlite")), newer);
    {
        QString error;
        auto db = SqliteConnection::open(newer, false, &error);
        ASSERT_TRUE(db);
        db->execute(QStringLiteral("INSERT INTO schema_version VALUES (%1, 0, 'x')")
                        .arg(HerdSchema::CurrentVersion + 1));
    }
    struct Case {
        QStringList arguments;
        int exitCode;
        QString message; // a part of what stderr says
    };
    const QString animal = QStringLiteral("Implant 7 / Logger 12");
    const std::vector<Case> cases{
        {{QStringLiteral("animal"), QStringLiteral("Nobody"), QStringLiteral("--note"),
          QStringLiteral("x")},
         1,
         QStringLiteral("There is no animal named Nobody.")},
        {{QStringLiteral("export"), QStringLiteral("--animal"), QStringLiteral("Nobody"),
          QStringLiteral("-o"), path(QStringLiteral("pkg"))},
         1,
         QStringLiteral("There is no animal named Nobody.")},
        {{QStringLiteral("deploy"), QStringLiteral("--animal"), animal, QStringLiteral("--end"),
          QStringLiteral("2020-01-01")},
         1,
         QStringLiteral("wore no logger")},
        {{QStringLiteral("animals"), QStringLiteral("--store"), QStringLiteral("sqlite:") + newer},
         1,
         QStringLiteral("newer")},
        {{QStringLiteral("animals"), QStringLiteral("--store"),
          QStringLiteral("sqlite:") + folder.path()},
         1,
         folder.path()},
        {{QStringLiteral("animals"), QStringLiteral("--store"), QStringLiteral("mysql://x/y")},
         1,
         QStringLiteral("Unknown kind of herd store")},
        {{QStringLiteral("stampede")}, 2, QStringLiteral("unknown herd sub-command")},
        {{}, 2, QStringLiteral("needs a sub-command")},
        {{QStringLiteral("export")}, 2, QStringLiteral("-o DIR")},
        {{QStringLiteral("animals"), QStringLiteral("--rename"), QStringLiteral("x")},
         2,
         QStringLiteral("does not take --rename")},
        {{QStringLiteral("deploy"), QStringLiteral("--animal"), animal, QStringLiteral("--logger"),
          QStringLiteral("12"), QStringLiteral("--implant"), QStringLiteral("7"),
          QStringLiteral("--from"), QStringLiteral("last tuesday")},
         2,
         QStringLiteral("--from needs a time")},
        {{QStringLiteral("deploy"), QStringLiteral("--animal"), animal, QStringLiteral("--logger"),
          QStringLiteral("300"), QStringLiteral("--implant"), QStringLiteral("7"),
          QStringLiteral("--from"), QStringLiteral("2024-01-01")},
         2,
         QStringLiteral("0 to 255")},
        {{QStringLiteral("import")}, 2, QStringLiteral("needs files or folders")},
    };
    for (const Case& c : cases) {
        const CliRun run = herd(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message))
            << c.arguments.join(' ').toStdString() << ": " << run.err.toStdString();
    }
}

TEST_F(HerdCli, TheStoreIsFoundInTheDataFolderOrWhereHarvaneStoreSays)
{
    const LoggerSession a(12, 7, March, 20'000, 1);
    const QString file = a.save(path(QStringLiteral("a.bin")), 20'000);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("HARVANE_STORE"));
    CliRun run = cli({QStringLiteral("--data-dir"), path(QStringLiteral("data")),
                      QStringLiteral("herd"), QStringLiteral("import"), file},
                     env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("data/Herd/herd.sqlite"))));
    env.insert(QStringLiteral("HARVANE_STORE"),
               QStringLiteral("sqlite:") + path(QStringLiteral("env.sqlite")));
    run = cli({QStringLiteral("herd"), QStringLiteral("import"), file}, env);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("env.sqlite"))));
    // --store before the command name works too.
    run = cli({QStringLiteral("--store"),
               QStringLiteral("sqlite:") + path(QStringLiteral("opt.sqlite")),
               QStringLiteral("herd"), QStringLiteral("animals")},
              env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("opt.sqlite"))));
}

// read-data and base-read-data store what they download, unless told not to;
// a store that cannot take it keeps the file and fails the command.
TEST_F(HerdCli, DownloadsAreStoredAsTheyAreWrittenUnlessToldNot)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(StoreLocation::EnvironmentVariable));
    const QString root = path(QStringLiteral("root"));
    const QString herdFile = root + QStringLiteral("/Herd/herd.sqlite");

    CliRun run =
        cli({QStringLiteral("--port"), QStringLiteral("sim:logger"), QStringLiteral("--data-dir"),
             root, QStringLiteral("read-data"), QStringLiteral("--no-store")},
            env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(herdFile));

    run = cli({QStringLiteral("--port"), QStringLiteral("sim:logger"), QStringLiteral("--data-dir"),
               root, QStringLiteral("read-data")},
              env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Stored in the herd: "))) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(herdFile));

    const auto downloadsIn = [&](const QString& dataRoot) {
        const CliRun list = cli({QStringLiteral("herd"), QStringLiteral("downloads"),
                                 QStringLiteral("--data-dir"), dataRoot},
                                env);
        EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
        return list.out.size() - 1; // after the header
    };
    EXPECT_EQ(downloadsIn(root), 1);

    // The simulated base station's logger has the same IDs and logging
    // start as the cable one but another memory: a store of its own.
    const QString baseRoot = path(QStringLiteral("base-root"));
    run = cli({QStringLiteral("--port"), QStringLiteral("sim:base"), QStringLiteral("--data-dir"),
               baseRoot, QStringLiteral("base-read-data"), QStringLiteral("--implant"),
               QStringLiteral("7")},
              env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Stored in the herd: "))) << run.err.toStdString();
    EXPECT_EQ(downloadsIn(baseRoot), 1);

    // A store that cannot be opened: the file is written and named, the
    // message says it is safe, and the command fails.
    QFile blocker(path(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    run = cli({QStringLiteral("--port"), QStringLiteral("sim:logger"), QStringLiteral("--data-dir"),
               root, QStringLiteral("read-data"), QStringLiteral("--store"),
               blocker.fileName() + QStringLiteral("/herd.sqlite")},
              env);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.out.size(), 1) << run.out.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(run.out.front()).isFile()) << run.out.front().toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(" is safe; import it later")))
        << run.err.toStdString();
}
