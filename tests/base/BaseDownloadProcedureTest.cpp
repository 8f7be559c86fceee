#include "base/BaseDownloadProcedure.h"
#include "base/BaseDownloadView.h"
#include "sim/SimulatedBaseStation.h"
#include "tests/support/ProcedureBench.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

// The download through the base station driven through its view interface
// alone: no dialog, no widgets, no platform plugin.
namespace {

struct RecordingBaseDownloadView final : BaseDownloadView {
    int implantId = 7;
    bool othersEnabled = true;
    bool readEnabled = true;
    bool animation = false;
    QString caption = QStringLiteral("Read Data");
    QStringList captions;
    QString status;
    std::uint32_t range = 0;
    std::uint32_t progress = 0;
    std::uint32_t stored = 0;
    std::uint32_t total = 0;

    int takeImplantId() override { return implantId; }
    void setOtherControlsEnabled(bool enabled) override { othersEnabled = enabled; }
    void setReadEnabled(bool enabled) override { readEnabled = enabled; }
    void setReadCaption(const QString& text) override
    {
        caption = text;
        if (captions.isEmpty() || captions.back() != text)
            captions << text;
    }
    void setAnimation(bool running) override { animation = running; }
    void setStatusText(const QString& text) override { status = text; }
    void showNote(const QString&) override {}
    void setTimeTexts(const QString&, const QString&) override {}
    void setProgressRange(std::uint32_t maximum) override { range = maximum; }
    void setProgress(std::uint32_t value) override { progress = value; }
    void showTransfer(std::uint32_t storedBytes, std::uint32_t totalBytes, double) override
    {
        stored = storedBytes;
        total = totalBytes;
    }
};

struct BaseDownloadProcedureFixture : ::testing::Test, ProcedureBench<SimulatedBaseStation> {
    SimulatedBaseStation& base = device;
    RecordingBaseDownloadView view;
    std::optional<DataDocument> installed;
    std::unique_ptr<BaseDownloadProcedure> procedure;

    BaseDownloadProcedureFixture() : ProcedureBench(QDateTime(QDate(2024, 3, 3), QTime(9, 5, 7)))
    {
        base.setConnectDelayUs(300'000);
        base.logger().setClock(QDateTime(QDate(2024, 3, 3), QTime(8, 0, 0)), 0);
        base.logger().setClockFrozen(true);
        BaseDownloadProcedure::Hooks hooks;
        hooks.installData = [this](DataDocument data) { installed = std::move(data); };
        procedure = std::make_unique<BaseDownloadProcedure>(context(), view, std::move(hooks));
    }
    // Presses the button (as a click inside the running wait) once
    // `condition` holds, looking every simulated millisecond.
    void pressWhen(std::function<bool()> condition)
    {
        pump.after(1, [this, condition = std::move(condition)] {
            if (condition())
                procedure->press();
            else
                pressWhen(condition);
        });
    }
    QByteArray repository() const
    {
        QFile file(QDir(dataRoot.filePath(QStringLiteral("Downloads")))
                       .filePath(QStringLiteral("DldImpID7LogID12.bin")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(BaseDownloadProcedureFixture, APressDownloadsEveryChunkAndTheViewEndsIdle)
{
    base.logger().setMemory(pattern(250));
    procedure->press();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    EXPECT_EQ(procedure->lastOutcome(), BaseDownloadProcedure::Outcome::Completed);
    EXPECT_EQ(view.status, QStringLiteral("Download completed!"));
    // The button was the abort button while the download ran, and is the
    // read button again.
    EXPECT_EQ(view.captions,
              (QStringList{QStringLiteral("Abort Reading"), QStringLiteral("Read Data")}));
    EXPECT_TRUE(view.othersEnabled);
    EXPECT_TRUE(view.readEnabled);
    EXPECT_FALSE(view.animation);
    EXPECT_EQ(view.total, 250u);
    EXPECT_EQ(view.stored, 250u);

    const QByteArray file = repository();
    ASSERT_EQ(file.size(), 81 + 300);
    const auto memory = pattern(250);
    EXPECT_EQ(file.mid(81, 250), QByteArray(reinterpret_cast<const char*>(memory.data()), 250));
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->header().usedMemoryBytes(), 200u);
}

TEST_F(BaseDownloadProcedureFixture, ASecondPressStopsTheDownloadAndKeepsWhatCame)
{
    base.logger().setMemory(pattern(800));
    pressWhen([this] { return procedure->position() == 500; });
    procedure->press();
    EXPECT_EQ(procedure->lastOutcome(), BaseDownloadProcedure::Outcome::Aborted);
    EXPECT_EQ(view.status, QStringLiteral("Download aborted, still 37.5% pending!"));
    EXPECT_EQ(view.caption, QStringLiteral("Read Data"));
    EXPECT_TRUE(view.othersEnabled);
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->size(), 72u + 400u);
}

TEST_F(BaseDownloadProcedureFixture, ALostLinkFailsKeepsWhatCameAndLeavesTheViewIdle)
{
    base.logger().setMemory(pattern(2000));
    std::function<void()> unplugAt800 = [&] {
        pump.after(1, [&] {
            if (procedure->position() == 800)
                base.unplug();
            else
                unplugAt800();
        });
    };
    unplugAt800();
    procedure->press();
    EXPECT_EQ(procedure->lastOutcome(), BaseDownloadProcedure::Outcome::Failed);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(
        QStringLiteral("No communication, please check connection to base station!")));
    EXPECT_EQ(procedure->storedCount(), 700u);
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->header().usedMemoryBytes(), 700u);
    EXPECT_EQ(view.caption, QStringLiteral("Read Data"));
    EXPECT_TRUE(view.othersEnabled);
    EXPECT_TRUE(view.readEnabled);
    EXPECT_FALSE(view.animation);
}
