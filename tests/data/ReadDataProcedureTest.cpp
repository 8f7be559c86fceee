#include "data/ReadDataProcedure.h"
#include "data/ReadDataView.h"
#include "link/CommandCode.h"
#include "sim/SimulatedLogger.h"
#include "tests/support/ProcedureBench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

// The cable download driven through its view interface alone: no dialog, no
// widgets, no platform plugin. The view writes down what it was told.
namespace {

struct RecordingReadDataView final : ReadDataView {
    QStringList calls; // in order, without the progress that repeats
    std::uint32_t range = 0;
    std::uint32_t lastStored = 0;
    int progressCount = 0;
    QString summary;
    QString file;
    bool busy = false;
    bool abortEnabled = false;
    std::function<void()> onProgress = [] {};

    void setBusy(bool on) override
    {
        busy = on;
        calls << (on ? QStringLiteral("busy") : QStringLiteral("idle"));
    }
    void setAbortEnabled(bool on) override
    {
        abortEnabled = on;
        calls << (on ? QStringLiteral("abort on") : QStringLiteral("abort off"));
    }
    void showSummary(const QString& text) override
    {
        summary = text;
        calls << QStringLiteral("summary");
    }
    void setProgressRange(std::uint32_t total) override { range = total; }
    void showProgress(std::uint64_t, std::uint32_t stored, std::uint32_t, double) override
    {
        lastStored = stored;
        ++progressCount;
        onProgress();
    }
    void endProgress() override { calls << QStringLiteral("end"); }
    void showNote(const QString&) override {}
    void showFileWritten(const QString& path) override
    {
        file = path;
        if (!path.isEmpty())
            calls << QStringLiteral("file");
    }
};

struct ReadDataProcedureFixture : ::testing::Test, ProcedureBench<SimulatedLogger> {
    SimulatedLogger& logger = device;
    RecordingReadDataView view;
    std::optional<DataDocument> installed;
    QString installedFile;
    std::unique_ptr<ReadDataProcedure> procedure;

    ReadDataProcedureFixture() : ProcedureBench(QDateTime(QDate(2021, 3, 3), QTime(14, 5, 9)))
    {
        logger.status()[46] = 12; // implant
        logger.status()[47] = 7;  // logger
        ReadDataProcedure::Hooks hooks;
        hooks.installData = [this](DataDocument data, const QString& path) {
            installed = std::move(data);
            installedFile = path;
        };
        procedure = std::make_unique<ReadDataProcedure>(context(), view, std::move(hooks));
    }
};

} // namespace

TEST_F(ReadDataProcedureFixture, AWholeMemoryGoesToTheFileAndTheDocumentAndTheViewIsToldEachStep)
{
    const auto memory = pattern(3000);
    logger.setMemory(memory);
    EXPECT_TRUE(procedure->readData());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    EXPECT_TRUE(procedure->lastComplete());
    EXPECT_EQ(view.calls.join(QLatin1Char(',')),
              QStringLiteral("busy,summary,abort on,abort off,end,idle,file"));
    EXPECT_EQ(view.range, 3000u);
    EXPECT_EQ(view.lastStored, 3000u);
    EXPECT_GT(view.progressCount, 2);
    EXPECT_TRUE(view.summary.startsWith(QStringLiteral("Logger ID: \t7\nImplant ID: \t12")))
        << view.summary.toStdString();
    EXPECT_EQ(view.file, procedure->lastFilePath());
    EXPECT_EQ(QFileInfo(view.file).dir().dirName(), QStringLiteral("ReadData"));

    QFile file(view.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 81 + 3000);
    EXPECT_EQ(bytes.mid(81), QByteArray(reinterpret_cast<const char*>(memory.data()), 3000));
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->bytes(), bytes.mid(9));
    EXPECT_EQ(installedFile, view.file);
}

TEST_F(ReadDataProcedureFixture, ALoggerThatLogsIsRefusedBeforeTheDumpAndTheViewIsIdleAgain)
{
    logger.setMemory(pattern(100));
    logger.status()[50] |= 0x01; // logging on
    EXPECT_FALSE(procedure->readData());
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Please turn off logging before reading data!")});
    EXPECT_EQ(view.calls.join(QLatin1Char(',')), QStringLiteral("busy,summary,abort off,idle"));
    EXPECT_FALSE(installed.has_value());
    EXPECT_TRUE(procedure->lastFilePath().isEmpty());
}

TEST_F(ReadDataProcedureFixture, AnAbortFromTheViewKeepsWhatArrivedAndWaitsForTheRest)
{
    logger.setMemory(pattern(20'000));
    view.onProgress = [this] {
        if (view.abortEnabled && view.lastStored > 4000)
            procedure->abort();
    };
    EXPECT_TRUE(procedure->readData());
    EXPECT_FALSE(procedure->lastComplete());
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(QStringLiteral("Reading was aborted: ")));
    const std::uint32_t got = 20'000 - procedure->lastMissingBytes();
    EXPECT_GT(got, 4000u);
    EXPECT_LT(got, 20'000u);
    // The logger sent the rest all the same; the procedure waited for it.
    EXPECT_EQ(procedure->lastRestOfDump(), 0u);
    ASSERT_TRUE(installed.has_value());
    EXPECT_FALSE(view.file.isEmpty());
}
