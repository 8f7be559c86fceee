#pragma once

#include "data/DataDocument.h"
#include "data/DataFile.h"
#include "herd/HerdStore.h"
#include "sim/LoggerStreamGenerator.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The backends the store tests run against: SQLite, and a PostgreSQL
// server when HARVANE_TEST_PG_URL names one (scripts/with-postgres.sh starts
// a throw-away server and sets it). Without a server the PostgreSQL cases
// are skipped with the reason, or fail where HARVANE_REQUIRE_POSTGRESQL=1
// (the CI script sets it).
inline std::vector<std::string> herdTestBackends()
{
    return {"sqlite", "postgresql"};
}

// "sqlite" and "postgresql" as the names of the cases.
inline std::string herdBackendName(const ::testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

inline bool herdTestServerRequired()
{
    return qEnvironmentVariable("HARVANE_REQUIRE_POSTGRESQL") == QLatin1String("1");
}

// Why the PostgreSQL cases cannot run here; empty when they can.
QString herdTestServerProblem();

// The schema a test's store lives in on the server: one per scratch folder.
QString herdTestSchema(const QTemporaryDir& folder);

// A fresh, empty store of `backend` for one test: a new file in `folder`
// for SQLite, a new schema on the test server otherwise.
QString herdTestStoreUrl(const std::string& backend, const QTemporaryDir& folder);

// Removes the schema of a test's store from the server (nothing for SQLite).
void herdTestDropStore(const std::string& backend, const QTemporaryDir& folder);

// A program run to its end (at most five minutes).
struct Finished {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};
Finished run(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// harvane-cli herd ARGUMENTS
Finished runHerd(const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// All a user can see of a store: animals, deployments, downloads, daily
// summaries, every record's time and body temperature, and what the store
// holds of the given sessions (status blocks).
QString herdFingerprint(const QString& url, const QList<QByteArray>& sessions = {});

// Skips the test (or fails it where a server is required) when `backend`
// is PostgreSQL and no server can be reached.
#define HERD_SKIP_WITHOUT_SERVER(backend)                                                          \
    do {                                                                                           \
        if ((backend) == "postgresql") {                                                           \
            const QString herdProblem = herdTestServerProblem();                                   \
            if (!herdProblem.isEmpty()) {                                                          \
                if (herdTestServerRequired())                                                      \
                    FAIL() << herdProblem.toStdString();                                           \
                GTEST_SKIP() << herdProblem.toStdString();                                         \
            }                                                                                      \
        }                                                                                          \
    } while (false)

// A test of one backend, with a scratch folder, its store's URL and the
// store's schema removed afterwards.
class HerdBackendTest : public ::testing::TestWithParam<std::string> {
protected:
    QTemporaryDir folder;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        HERD_SKIP_WITHOUT_SERVER(GetParam());
    }
    void TearDown() override { herdTestDropStore(GetParam(), folder); }
    QString url() const { return herdTestStoreUrl(GetParam(), folder); }
    QString path(const QString& name) const { return folder.filePath(name); }
};

// One logging session of one logger: a lifelike memory from the simulated
// devices' generator, and downloads of any part of it as data files.
struct LoggerSession {
    int loggerId = 12;
    int implantId = 7;
    int intervalSteps = 4;
    QDateTime start; // the logging start, by the logger's clock
    std::vector<std::uint8_t> memory;

    LoggerSession(int logger, int implant, const QDateTime& loggingStart, std::size_t bytes,
                  std::uint32_t seed = 1, int steps = 4)
        : loggerId(logger), implantId(implant), intervalSteps(steps), start(loggingStart)
    {
        LoggerStreamGenerator generator(loggingStart, steps, seed);
        memory = generator.generate(bytes);
        memory.resize(bytes);
    }

    static std::uint8_t bcd(int v) { return static_cast<std::uint8_t>((v / 10) * 16 + v % 10); }

    // The status block a download of `bytes` bytes starts with; the clock
    // reads `clock` (default: the logging start).
    QByteArray header(std::size_t bytes, const QDateTime& clock = {}) const
    {
        QByteArray h(72, '\0');
        for (int i = 0; i < 4; ++i)
            h[20 + i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
        const QDateTime c = clock.isValid() ? clock : start;
        const auto put = [&h](int at, const QDateTime& t) {
            const int fields[6] = {t.time().second(), t.time().minute(), t.time().hour(),
                                   t.date().day(),    t.date().month(),  t.date().year() - 2000};
            for (int i = 0; i < 6; ++i)
                h[at + i] = static_cast<char>(bcd(fields[i]));
        };
        put(25, c);
        put(53, start);
        h[5] = 3;
        h[46] = static_cast<char>(implantId);
        h[47] = static_cast<char>(loggerId);
        h[48] = static_cast<char>(intervalSteps);
        return h;
    }

    DataDocument download(std::size_t bytes, const QDateTime& clock = {}) const
    {
        if (bytes > memory.size()) {
            ADD_FAILURE() << "a download of " << bytes << " bytes from a memory of "
                          << memory.size();
            bytes = memory.size();
        }
        QByteArray b = header(bytes, clock);
        b.append(reinterpret_cast<const char*>(memory.data()), static_cast<qsizetype>(bytes));
        return DataDocument(b);
    }

    // Writes a download of the first `bytes` bytes as a data file.
    QString save(const QString& path, std::size_t bytes, const QDateTime& clock = {}) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(DataFile::save(path, download(bytes, clock))) << path.toStdString();
        return path;
    }
};

// A fresh store of the backend under test, in the time zone of central
// Europe (so that daylight saving time happens), with a scratch folder for
// the data files.
class HerdStoreTest : public HerdBackendTest {
protected:
    std::unique_ptr<HerdStore> store;

    void SetUp() override
    {
        HerdBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        store = openStore();
        ASSERT_TRUE(store);
    }
    void TearDown() override
    {
        store.reset();
        HerdBackendTest::TearDown();
    }

    std::unique_ptr<HerdStore> openStore(const QByteArray& zone = "Europe/Berlin")
    {
        QString error;
        const auto location = StoreLocation::parse(url(), &error);
        EXPECT_TRUE(location) << error.toStdString();
        if (!location)
            return nullptr;
        HerdStore::OpenOptions options;
        options.timeZoneForNewStore = zone;
        auto opened = HerdStore::open(*location, options);
        EXPECT_TRUE(opened.store) << opened.error.toStdString();
        return std::move(opened.store);
    }

    ImportResult import(const QString& file, const ImportOptions& options = {})
    {
        return store->importFile(file, options);
    }

    // The one animal of the store (tests that make one).
    AnimalRow onlyAnimal()
    {
        const auto animals = store->animals();
        EXPECT_EQ(animals.size(), 1U);
        return animals.empty() ? AnimalRow{} : animals.front();
    }
};
