#include "logger/LoggerSettingsProcedure.h"
#include "link/Exchange.h"
#include "logger/LoggerSettingsView.h"
#include "logger/StatusReport.h"
#include "sim/SimulatedLogger.h"
#include "tests/support/ProcedureBench.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

// The settings read driven through the procedure's view interface alone: no
// dialog, no widgets, no platform plugin.
namespace {

struct RecordingSettingsView final : LoggerSettingsView {
    QStringList calls;
    bool acceptValues = true;
    bool animation = false;

    bool takeValues() override
    {
        calls << QStringLiteral("take");
        return acceptValues;
    }
    void showValues() override { calls << QStringLiteral("show"); }
    void disableBusySet(bool surveillanceToo) override
    {
        calls << (surveillanceToo ? QStringLiteral("busy+") : QStringLiteral("busy"));
    }
    void applyReadyRule() override { calls << QStringLiteral("ready"); }
    void enableSurveillanceButtons() override { calls << QStringLiteral("surveillance"); }
    void reset() override { calls << QStringLiteral("reset"); }
    void setAnimation(bool running) override
    {
        animation = running;
        calls << (running ? QStringLiteral("anim") : QStringLiteral("still"));
    }
    void setSurveillanceCaption(const QString&) override {}
    void appendLogLine(const QString&) override {}
    void showNote(const QString&) override {}
};

struct LoggerSettingsProcedureFixture : ::testing::Test, ProcedureBench<SimulatedLogger> {
    SimulatedLogger& logger = device;
    RecordingSettingsView view;
    LoggerSettingsProcedure procedure{context(), view};

    LoggerSettingsProcedureFixture() : ProcedureBench(QDateTime(QDate(2024, 3, 3), QTime(9, 5, 7)))
    {
        logger.setClock(QDateTime(QDate(2024, 3, 3), QTime(8, 0, 0)), 0);
    }
};

} // namespace

TEST_F(LoggerSettingsProcedureFixture, AReadFillsTheFormWritesTheReportAndLeavesTheViewReady)
{
    logger.status()[46] = 5;
    EXPECT_TRUE(procedure.readSettings());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    const LoggerSettingsForm& form = procedure.form();
    EXPECT_EQ(form.loggerId, 12);
    EXPECT_EQ(form.implantId, 5);
    EXPECT_EQ(form.intervalSeconds, 60);
    EXPECT_EQ(form.firmwareRevision, QStringLiteral("V3.1"));
    EXPECT_EQ(form.clock, QDateTime(QDate(2024, 3, 3), QTime(8, 0, 0)));
    EXPECT_EQ(form.loggingLamp, LoggerSettingsForm::Lamp::Red); // logging off
    ASSERT_TRUE(procedure.lastStatus().has_value());
    EXPECT_EQ(procedure.lastStatus()->loggerId(), 12);

    EXPECT_EQ(view.calls.join(QLatin1Char(',')),
              QStringLiteral("busy+,take,anim,show,still,ready,surveillance"));
    const QString report = procedure.lastReportPath();
    EXPECT_EQ(QFileInfo(report).dir().dirName(), QString::fromLatin1(StatusReport::FolderName));
    EXPECT_TRUE(QFileInfo(report).fileName().startsWith(
        QStringLiteral("StatusLogCollar_ImpID5LogID12_2024-03-03_09h05m")))
        << report.toStdString();
}

TEST_F(LoggerSettingsProcedureFixture, ASilentLoggerIsSaidAndTheViewGoesBackToItsOpeningState)
{
    logger.faults().silent = true;
    EXPECT_FALSE(procedure.readSettings());
    EXPECT_EQ(prompts.messages(),
              QStringList{Exchange::noCommunicationMessage(DeviceKind::Logger)});
    EXPECT_FALSE(view.animation);
    EXPECT_TRUE(view.calls.contains(QStringLiteral("reset")));
    EXPECT_FALSE(view.calls.contains(QStringLiteral("ready")));
    EXPECT_FALSE(procedure.lastStatus().has_value());
    EXPECT_TRUE(procedure.lastReportPath().isEmpty());
}

TEST_F(LoggerSettingsProcedureFixture, AFieldTheViewRefusesStopsTheReadBeforeTheLoggerIsAsked)
{
    view.acceptValues = false;
    EXPECT_FALSE(procedure.readSettings());
    // Back to the opening state: default values shown.
    EXPECT_EQ(view.calls.join(QLatin1Char(',')), QStringLiteral("busy+,take,reset,show"));
    EXPECT_FALSE(procedure.lastStatus().has_value());
}
