#include "data/CVelmoraDoc.h"
#include "link/DeviceLink.h"
#include "link/Exchange.h"
#include "tests/support/MainFrameFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

TEST_F(MainFrameFixture, StartsWithNoPortAndASortedListWithoutSelection)
{
    EXPECT_FALSE(frame().isPortOpen());
    EXPECT_TRUE(frame().portName().isEmpty());
    EXPECT_EQ(frame().windowTitle(), QStringLiteral("Untitled - Harvane"));
    ASSERT_EQ(frame().portList()->count(), 3);
    EXPECT_EQ(frame().portList()->itemText(0), QStringLiteral("sim:base"));
    EXPECT_EQ(frame().portList()->currentIndex(), -1);
}

TEST_F(MainFrameFixture, APortThatFailsToOpenLeavesItsNameButNoPort)
{
    frame().choosePort(QStringLiteral("ttyUSB9"));
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Error could not create handle to serial port!")});
    EXPECT_FALSE(frame().isPortOpen());
    EXPECT_EQ(frame().portName(), QStringLiteral("ttyUSB9"));
    EXPECT_EQ(portPane(), QStringLiteral("ttyUSB9"));
}

TEST_F(MainFrameFixture, UpdateComPortClosesButKeepsTheName)
{
    frame().choosePort(QStringLiteral("sim:logger"));
    ASSERT_TRUE(frame().isPortOpen());
    EXPECT_EQ(frame().portList()->currentText(), QStringLiteral("sim:logger"));
    frame().updateComPort();
    EXPECT_FALSE(frame().isPortOpen());
    EXPECT_EQ(frame().portList()->currentIndex(), -1);
    EXPECT_EQ(portPane(), QStringLiteral("sim:logger"));
}

TEST_F(MainFrameFixture, UnpluggingTheOpenPortClosesAndForgetsIt)
{
    frame().choosePort(QStringLiteral("sim:logger"));
    ASSERT_TRUE(frame().isPortOpen());
    // Another device goes: the port stays open and selected.
    ports.unplug(QStringLiteral("ttyUSB9"));
    pump.wait(2000);
    EXPECT_TRUE(frame().isPortOpen());
    EXPECT_EQ(frame().portList()->currentText(), QStringLiteral("sim:logger"));
    // Its own adapter goes: closed, name emptied, list refilled unselected.
    ports.unplug(QStringLiteral("sim:logger"));
    pump.wait(2000);
    EXPECT_FALSE(frame().isPortOpen());
    EXPECT_TRUE(frame().portName().isEmpty());
    EXPECT_EQ(portPane(), QString());
    EXPECT_EQ(frame().portList()->count(), 1);
    EXPECT_EQ(frame().portList()->currentIndex(), -1);
}

TEST_F(MainFrameFixture, ArrivalRefillsAndReselectsTheChosenPort)
{
    frame().choosePort(QStringLiteral("sim:base"));
    ports.plug(QStringLiteral("ttyACM0"));
    pump.wait(2000);
    EXPECT_EQ(frame().portList()->count(), 4);
    EXPECT_EQ(frame().portList()->currentText(), QStringLiteral("sim:base"));
    EXPECT_TRUE(frame().isPortOpen());
}

TEST_F(MainFrameFixture, RemovalWhileTheDeviceListIsUnknownKeepsThePort)
{
    frame().choosePort(QStringLiteral("sim:base"));
    ports.setUndetermined(true);
    ports.unplug(QStringLiteral("ttyUSB9"));
    pump.wait(2000);
    EXPECT_TRUE(frame().isPortOpen());
    EXPECT_EQ(frame().portList()->currentText(), QStringLiteral("sim:base"));
}

TEST_F(MainFrameFixture, ArrivalWithNoPortChosenSelectsNothing)
{
    frame();
    ports.plug(QStringLiteral("ttyUSB0"));
    pump.wait(2000);
    EXPECT_EQ(frame().portList()->count(), 4);
    EXPECT_EQ(frame().portList()->currentIndex(), -1);
    EXPECT_FALSE(frame().isPortOpen());
}

TEST_F(MainFrameFixture, OpeningAPortEmptiesTheDocumentAgainEachTime)
{
    frame().document().setModifiedFlag(true);
    frame().choosePort(QStringLiteral("sim:logger"));
    EXPECT_FALSE(frame().document().isModified());
    // The same port again: closed, reopened, emptied again.
    frame().document().setModifiedFlag(true);
    frame().choosePort(QStringLiteral("sim:logger"));
    EXPECT_TRUE(frame().isPortOpen());
    EXPECT_FALSE(frame().document().isModified());
    // A port that fails leaves the document alone.
    frame().document().setModifiedFlag(true);
    frame().choosePort(QStringLiteral("ttyUSB9"));
    EXPECT_TRUE(frame().document().isModified());
}

TEST_F(MainFrameFixture, TheSimulatedDeviceAnswersThroughTheChosenPort)
{
    frame().choosePort(QStringLiteral("sim:base"));
    Exchange exchange(frame().link(), pump, prompts);
    EXPECT_EQ(exchange.identify(DeviceKind::BaseStation), IdentifyResult::Identified);
    // Unplugged mid-session: the next exchange finds nobody.
    devices.baseStation().unplug();
    EXPECT_EQ(exchange.identify(DeviceKind::BaseStation), IdentifyResult::NoReply);
    devices.baseStation().plugIn();
}

namespace {
// A port that is there but that this user may not open.
class DeniedLink final : public DeviceLink {
public:
    bool open(const QString&) override { return false; }
    [[nodiscard]] bool lastOpenDenied() const override { return true; }
    void configure() override {}
    void close() override {}
    [[nodiscard]] bool isOpen() const override { return false; }
    [[nodiscard]] QString portName() const override { return {}; }
    std::size_t read(std::span<std::uint8_t>) override { return 0; }
    void write(std::span<const std::uint8_t>) override {}
};
} // namespace

TEST_F(MainFrameFixture, APortThisUserMayNotOpenSaysHowToFixIt)
{
    DeniedLink denied;
    CMainFrame window(MainFrameServices{pump, prompts, ports, denied, folders, recent});
    window.choosePort(QStringLiteral("ttyUSB9"));
    ASSERT_EQ(prompts.messages().size(), 1);
    const QString message = prompts.messages().front();
    // The program's own text stays first, whole; one line follows it.
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("Error could not create handle to serial port!\n")));
    EXPECT_EQ(message.count(QLatin1Char('\n')), 1);
#ifdef Q_OS_LINUX
    EXPECT_TRUE(message.contains(QStringLiteral("dialout")));
#endif
}

// The port's device goes away while its name is still listed (the cable of a
// USB adapter, a device that stopped answering the driver): the link closes
// itself, and the window shows the port closed instead of a port that every
// command then refuses.
TEST_F(MainFrameFixture, ALinkThatWentAwayIsShownClosed)
{
    frame().choosePort(QStringLiteral("sim:logger"));
    ASSERT_TRUE(frame().isPortOpen());
    devices.logger().unplug();
    pump.wait(2000);
    EXPECT_FALSE(frame().isPortOpen());
    EXPECT_TRUE(frame().portName().isEmpty());
    EXPECT_EQ(portPane(), QString());
    EXPECT_EQ(frame().portList()->currentIndex(), -1);
    EXPECT_EQ(frame().portList()->count(), 3);
    devices.logger().plugIn();

    // A command chosen before the next look finds it closed too, and the
    // window says so before the message does.
    frame().choosePort(QStringLiteral("sim:base"));
    ASSERT_TRUE(frame().isPortOpen());
    devices.baseStation().unplug();
    QString paneAtMessage;
    prompts.onNextMessage([&] { paneAtMessage = portPane(); });
    frame().command(MainCommand::BaseRevision)->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Please choose a COM port first!")});
    EXPECT_EQ(paneAtMessage, QString());
    EXPECT_EQ(frame().portList()->currentIndex(), -1);
    devices.baseStation().plugIn();
}

// A port the system does not list (a pseudo-terminal, a path typed into COM
// pick) stays in the list while it exists and leaves it when it goes.
TEST_F(MainFrameFixture, AnUnlistedPortThatGoesAwayLeavesTheList)
{
    // The simulated logger stands for a pseudo-terminal here: there, but
    // not in the system's list.
    ports.unplug(QStringLiteral("sim:logger"));
    ports.createUnlisted(QStringLiteral("sim:logger"));
    frame().addPortToList(QStringLiteral("sim:logger"));
    frame().choosePort(QStringLiteral("sim:logger"));
    ASSERT_TRUE(frame().isPortOpen());
    EXPECT_EQ(frame().portList()->currentText(), QStringLiteral("sim:logger"));
    pump.wait(5000);
    EXPECT_TRUE(frame().isPortOpen());

    ports.removeUnlisted(QStringLiteral("sim:logger"));
    pump.wait(2000);
    EXPECT_FALSE(frame().isPortOpen());
    EXPECT_TRUE(frame().portName().isEmpty());
    EXPECT_EQ(portPane(), QString());
    EXPECT_EQ(frame().portList()->findText(QStringLiteral("sim:logger")), -1);
    EXPECT_EQ(frame().portList()->currentIndex(), -1);

    // One that goes while another port is open leaves the list too, and the
    // open port stays as it is.
    ports.createUnlisted(QStringLiteral("sim:logger"));
    frame().addPortToList(QStringLiteral("sim:logger"));
    frame().choosePort(QStringLiteral("sim:base"));
    ports.removeUnlisted(QStringLiteral("sim:logger"));
    pump.wait(2000);
    EXPECT_EQ(frame().portList()->findText(QStringLiteral("sim:logger")), -1);
    EXPECT_TRUE(frame().isPortOpen());
    EXPECT_EQ(frame().portList()->currentText(), QStringLiteral("sim:base"));
}

// A typed port that opened stays in the list while it is open, also where
// the system cannot tell that it is there (a COM port Windows does not
// list); once its link is gone, it goes.
TEST_F(MainFrameFixture, AnOpenPortStaysListedWhileItsLinkLasts)
{
    ports.unplug(QStringLiteral("sim:logger")); // neither listed nor known to be there
    frame().choosePort(QStringLiteral("sim:logger"));
    ASSERT_TRUE(frame().isPortOpen());
    frame().addPortToList(QStringLiteral("sim:logger"));
    pump.wait(5000);
    EXPECT_EQ(frame().portList()->currentText(), QStringLiteral("sim:logger"));
    devices.logger().unplug();
    pump.wait(2000);
    EXPECT_EQ(frame().portList()->findText(QStringLiteral("sim:logger")), -1);
    EXPECT_TRUE(frame().portName().isEmpty());
    devices.logger().plugIn();
}

TEST_F(MainFrameFixture, APortTheSystemDoesNotListCanBeAddedAndOpened)
{
    ports.createUnlisted(QStringLiteral("sim:logger-extra"));
    frame().addPortToList(QStringLiteral("sim:logger-extra"));
    EXPECT_GE(frame().portList()->findText(QStringLiteral("sim:logger-extra")), 0);
    // It stays through a refill of the list.
    frame().updateComPort();
    EXPECT_GE(frame().portList()->findText(QStringLiteral("sim:logger-extra")), 0);
}
