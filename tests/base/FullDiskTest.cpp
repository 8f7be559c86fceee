// Logs and reports on a disk that is full, or fills during a run: a real
// small tmpfs under the data folder, the real dialogs, simulated devices and
// time. A line or report the disk does not take ends the run as a log that
// cannot be made does: the message, the device's stream switched off, and
// what was written before kept whole.

#include "base/ui/COmbrelRepGetSetgsViaBaseDlg.h"
#include "base/ui/COmbrelRepeaterImplantSurveillanceDlg.h"
#include "base/ui/ImplantIdField.h"
#include "base/ui/LoggersInVicinityGroup.h"
#include "link/CommandCode.h"
#include "logger/ui/COmbrelRepeaterConfigDlg.h"
#include "tests/support/BaseFixture.h"
#include "tests/support/ConfigDialogFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/SmallDisk.h"
#include "widgets/LogListWidget.h"

#include <QPushButton>

#include <algorithm>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The log's lines as the list showed them: each with CR LF, nothing cut.
QByteArray linesOf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

bool wrote(const std::vector<RecordingLink::Write>& writes, const Bytes& bytes)
{
    return std::any_of(writes.begin(), writes.end(),
                       [&](const auto& w) { return w.bytes == bytes; });
}

// No run may last this long: should one not end by itself, this ends it, so
// that the test fails rather than hangs.
constexpr std::int64_t GuardMs = 600'000;

} // namespace

struct FullDiskSurveillance : ConfigDialogFixture {
    FullDiskSurveillance()
    {
        logger.status()[50] |= 0x01; // logging
        logger.setSurveillancePeriodUs(100'000);
        dialog().readButton()->click();
        link.clear();
    }
};

TEST_F(FullDiskSurveillance, ADiskThatFillsEndsTheRunWithTheLinesBeforeKept)
{
    SmallDisk disk(dataRoot.path(), 64);
    REQUIRE_SMALL_DISK(disk);
    ASSERT_TRUE(disk.fillLeaving(4096)); // one page: about ninety lines
    auto& d = dialog();
    pump.after(GuardMs, [&] { d.procedure().endSurveillance(); });
    d.surveillanceButton()->click(); // returns when the run has ended

    EXPECT_LT(pump.nowMs(), 60'000);
    ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join('|').toStdString();
    const QString message = prompts.messages().front();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error: Can not write the Log-file ")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("No space left on device! The lines before are "
                                                "kept.")))
        << message.toStdString();
    EXPECT_TRUE(wrote(link.writes(), Bytes{0x22, 0xEE}));
    EXPECT_FALSE(logger.surveillanceOn());
    EXPECT_FALSE(d.procedure().lastRunCompleted());
    EXPECT_FALSE(d.procedure().surveillanceRunning());
    EXPECT_EQ(d.surveillanceButton()->text(), QStringLiteral("Start Surveilance"));
    EXPECT_TRUE(d.exitButton()->isEnabled());

    // The file holds every line the list showed, whole, and nothing else.
    const QStringList logs = filesIn(QStringLiteral("SurveillanceLog"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(message.contains(logs[0]));
    const QByteArray log = fileContent(QStringLiteral("SurveillanceLog"), logs[0]);
    QStringList lines = d.surveillanceList()->lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.front(), QStringLiteral("Start Log:"));
    EXPECT_EQ(lines.back(), QStringLiteral("Stop Log:"));
    lines.removeLast();
    EXPECT_EQ(log, "Logger ID: 12\r\nImplant ID: 7\r\n" + linesOf(lines));
    EXPECT_GT(log.size(), 3500); // the page was used up
    EXPECT_LE(log.size(), 4096);
}

TEST_F(FullDiskSurveillance, ADiskFullFromTheStartLeavesNoEmptyLog)
{
    SmallDisk disk(dataRoot.path(), 64);
    REQUIRE_SMALL_DISK(disk);
    ASSERT_TRUE(disk.fillLeaving(0));
    auto& d = dialog();
    pump.after(GuardMs, [&] { d.procedure().endSurveillance(); });
    d.surveillanceButton()->click();

    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().front().startsWith(
        QStringLiteral("Error: Can not write the Log-file ")));
    EXPECT_FALSE(prompts.messages().front().contains(QStringLiteral("kept")));
    EXPECT_EQ(link.writes().back().bytes.front(), CommandCode::ReadStatus);
    EXPECT_TRUE(wrote(link.writes(), Bytes{0x22, 0xEE}));
    EXPECT_FALSE(logger.surveillanceOn());
    EXPECT_TRUE(filesIn(QStringLiteral("SurveillanceLog")).isEmpty());
    EXPECT_TRUE(d.procedure().lastSurveillanceLogPath().isEmpty());
    EXPECT_TRUE(d.exitButton()->isEnabled());
}

// The two watches of the base station's reports.
struct FullDiskWatch : BaseFixture {};

TEST_F(FullDiskWatch, ADiskThatFillsEndsTheWatchWithTheLinesBeforeKept)
{
    struct Case {
        const char* name;
        const char* folder;
        std::uint8_t code;
    };
    const Case cases[] = {
        {"loggers in vicinity", "InVicinityLog", CommandCode::VicinityObservation},
        {"implant surveillance", "ImplantLog", CommandCode::ImplantSurveillance}};
    SmallDisk disk(dataRoot.path(), 64);
    REQUIRE_SMALL_DISK(disk);
    // Faster than in the field, each within the watch's own polling.
    base.setLoggerReportPeriodUs(50'000);
    base.setImplantReportPeriodUs(150'000);
    ReportWatch* guarded = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(disk.fillLeaving(4096));
        prompts.clear();
        link.clear();
        COmbrelRepGetSetgsViaBaseDlg settings(context());
        COmbrelRepeaterImplantSurveillanceDlg implants(context());
        const bool vicinity = c.code == CommandCode::VicinityObservation;
        ReportWatch& watch = vicinity ? settings.vicinity()->watch() : implants.watch();
        QPushButton* button = vicinity ? control(settings.vicinity(), "ObservationButton")
                                       : control(implants, "SurveillanceButton");
        const LogListWidget* list =
            vicinity ? control<LogListWidget>(settings.vicinity(), "VicinityList")
                     : control<LogListWidget>(implants, "PacketList");
        QPushButton* exit = vicinity ? settings.exitButton() : control(implants, "ExitButton");
        const std::int64_t t0 = pump.nowMs();
        guarded = &watch;
        pump.after(GuardMs, [&guarded] {
            if (guarded != nullptr)
                guarded->stop();
        });
        button->click();
        guarded = nullptr;

        EXPECT_LT(pump.nowMs() - t0, 60'000);
        ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join('|').toStdString();
        EXPECT_TRUE(prompts.messages().front().endsWith(
            QStringLiteral("No space left on device! The lines before are kept.")))
            << prompts.messages().front().toStdString();
        EXPECT_EQ(link.writes().back().bytes, (Bytes{c.code, 0xEE}));
        EXPECT_FALSE(vicinity ? base.loggerReportsOn() : base.implantReportsOn());
        EXPECT_FALSE(watch.lastLogComplete());
        EXPECT_TRUE(exit->isEnabled());

        const QStringList logs = filesIn(QString::fromLatin1(c.folder));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(watch.lastLogPath(),
                  QDir(dataRoot.filePath(QString::fromLatin1(c.folder))).filePath(logs[0]));
        const QByteArray log = fileContent(QString::fromLatin1(c.folder), logs[0]);
        QStringList lines = list->lines();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.back(), QStringLiteral("Stop Log:"));
        lines.removeLast();
        EXPECT_EQ(log, linesOf(lines));
        EXPECT_GT(log.size(), 3500);

        // Room again for the next case.
        QFile::remove(QDir(dataRoot.filePath(QString::fromLatin1(c.folder))).filePath(logs[0]));
        QFile::remove(dataRoot.filePath(QStringLiteral(".filler")));
    }
}

// The status report of every status read, on the cable and through the base
// station: written whole or not at all, and said when not.
struct FullDiskReports : BaseFixture {
    SimulatedLogger cableLogger;
    SimulatedDeviceLink cableLink{cableLogger, pump};
};

TEST_F(FullDiskReports, AReportThatDoesNotFitIsSaidAndLeavesNoFile)
{
    SmallDisk disk(dataRoot.path(), 64);
    REQUIRE_SMALL_DISK(disk);
    ASSERT_TRUE(disk.fillLeaving(0));

    // On the cable.
    cableLink.open(QStringLiteral("sim:logger"));
    COmbrelRepeaterConfigDlg config(DeviceContext{cableLink, pump, prompts, folders});
    config.readButton()->click();
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Error: Can not create the status report!")});
    EXPECT_TRUE(config.procedure().lastStatus().has_value()); // read and shown all the same
    EXPECT_TRUE(config.procedure().lastReportPath().isEmpty());
    EXPECT_TRUE(filesIn(QStringLiteral("StatusLogCollar")).isEmpty());
    EXPECT_TRUE(config.writeButton()->isEnabled());

    // Through the base station.
    prompts.clear();
    COmbrelRepGetSetgsViaBaseDlg settings(context());
    settings.implantField()->setText(QStringLiteral("7"));
    settings.readButton()->click();
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Error: Can not create the status report!")});
    EXPECT_TRUE(settings.procedure().lastStatus().has_value());
    EXPECT_TRUE(settings.procedure().lastReportPath().isEmpty());
    EXPECT_TRUE(filesIn(QStringLiteral("StatusLogBase")).isEmpty());
}
