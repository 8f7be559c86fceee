// What a user meets first in the main window and its small dialogs: Save
// after a download, the default extension, the --port option, commands that
// grey out when they cannot act, the toolbar entry, the Yes/No question, and
// a program that answers --help without a display.

#include "app/ui/CVelmoraApp.h"
#include "app/ui/CYesNoDlg.h"
#include "data/CVelmoraDoc.h"
#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "data/ui/COmbrelRepeaterDataReadDlg.h"
#include "data/ui/CVelmoraView.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/StreamBuilder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

struct SaveFixture : MainFrameFixture {
    QStringList asked;
    QString answer;

    CMainFrame& saveFrame()
    {
        if (!frameHolder) {
            MainFrameServices services{pump, prompts, ports, link, folders, recent};
            services.chooseFile = [this](bool save, const QString&) {
                asked.append(save ? QStringLiteral("save") : QStringLiteral("open"));
                return answer;
            };
            frameHolder = std::make_unique<CMainFrame>(std::move(services));
        }
        return *frameHolder;
    }
};

TEST_F(SaveFixture, ADownloadNeverSavesOverTheFileThatWasOpen)
{
    const QString earlier = dataRoot.filePath(QStringLiteral("Cow3.bin"));
    ASSERT_TRUE(DataFile::save(earlier, StreamBuilder().record(9000, 5000, 1, 1, 1).document(3)));
    const QByteArray before = readAll(earlier);
    ASSERT_TRUE(saveFrame().openDataFile(earlier));

    saveFrame().choosePort(QStringLiteral("sim:logger"));
    // The port change emptied the document; open the file again, then read.
    ASSERT_TRUE(saveFrame().openDataFile(earlier));
    whenModalOpens<COmbrelRepeaterDataReadDlg>([](COmbrelRepeaterDataReadDlg& dialog) {
        dialog.readButton()->click();
        dialog.exitButton()->click();
    });
    saveFrame().command(MainCommand::ReadData)->trigger();
    ASSERT_TRUE(saveFrame().document().hasData());
    // The document is now the download's own file in ReadData.
    const QStringList downloads =
        QDir(dataRoot.filePath(QStringLiteral("ReadData"))).entryList(QDir::Files);
    ASSERT_EQ(downloads.size(), 1);
    const QString download = dataRoot.filePath(QStringLiteral("ReadData/") + downloads[0]);
    EXPECT_EQ(saveFrame().document().pathName(), download);
    EXPECT_EQ(saveFrame().windowTitle(), downloads[0] + QStringLiteral(" - Harvane"));
    EXPECT_FALSE(saveFrame().document().isModified());

    // Save writes that file (and its CSV files beside it) without asking,
    // and the earlier file is left alone.
    saveFrame().command(MainCommand::Save)->trigger();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(readAll(earlier), before);
    EXPECT_EQ(readAll(download).mid(9), saveFrame().document().data().bytes());
    EXPECT_TRUE(QFile::exists(CsvExport::exportPath(download, QStringLiteral("BT"))));
}

// A download that is in its file is saved: a second Read data does not ask
// "Save changes to ...?" for it. Data that are in no file yet are asked for.
TEST_F(SaveFixture, ASecondReadAsksToSaveOnlyWhatIsInNoFile)
{
    saveFrame().choosePort(QStringLiteral("sim:logger"));
    const auto readOnce = [this] {
        whenModalOpens<COmbrelRepeaterDataReadDlg>([](COmbrelRepeaterDataReadDlg& dialog) {
            dialog.readButton()->click();
            dialog.exitButton()->click();
        });
        saveFrame().command(MainCommand::ReadData)->trigger();
    };
    readOnce();
    readOnce();
    EXPECT_TRUE(prompts.questions().isEmpty())
        << prompts.questions().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompts.unexpectedQuestions(), 0);
    EXPECT_EQ(QDir(dataRoot.filePath(QStringLiteral("ReadData"))).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(saveFrame().document().isModified());

    // Data held in no file (as after a base-station download) are a real
    // unsaved change: Read data asks first, and Cancel leaves them.
    saveFrame().document().installDownload(StreamBuilder().record(9000, 5000, 1, 1, 1).document());
    EXPECT_EQ(saveFrame().windowTitle(), QStringLiteral("Untitled - Harvane"));
    prompts.answerSaveChanges(SaveChangesAnswer::Cancel);
    readOnce();
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Save changes to Untitled?")});
    EXPECT_TRUE(saveFrame().document().isModified());
    EXPECT_EQ(QDir(dataRoot.filePath(QStringLiteral("ReadData"))).entryList(QDir::Files).size(), 2);
}

TEST_F(SaveFixture, SaveAsAddsTheDefaultExtensionWhenNoneIsTyped)
{
    saveFrame().document().installDownload(StreamBuilder().record(9000, 5000, 1, 1, 1).document());
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"cow", "cow.bin"},
        {"cow.", "cow.bin"},
        {"cow.bin", "cow.bin"},
        {"herd.v2", "herd.v2"}, // an extension of the user's own stays
    };
    for (const auto& c : cases) {
        answer = dataRoot.filePath(QString::fromLatin1(c.typed));
        saveFrame().command(MainCommand::SaveAs)->trigger();
        const QString saved = dataRoot.filePath(QString::fromLatin1(c.saved));
        EXPECT_TRUE(QFile::exists(saved)) << c.typed;
        EXPECT_EQ(saveFrame().document().pathName(), saved) << c.typed;
    }
    EXPECT_TRUE(QFile::exists(dataRoot.filePath(QStringLiteral("cowBT.csv"))));
    EXPECT_FALSE(QFile::exists(dataRoot.filePath(QStringLiteral("cow"))));
}

TEST_F(MainFrameFixture, PaneCommandsAreGreyedWhileTheRightPaneIsActive)
{
    const MainCommand paneCommands[] = {MainCommand::ChooseComPort, MainCommand::Print,
                                        MainCommand::Pageview};
    for (MainCommand which : paneCommands)
        EXPECT_TRUE(frame().command(which)->isEnabled());
    frame().command(MainCommand::NextPane)->trigger();
    ASSERT_EQ(frame().activePane(), frame().rightPane());
    for (MainCommand which : paneCommands)
        EXPECT_FALSE(frame().command(which)->isEnabled());
    EXPECT_TRUE(frame().command(MainCommand::PrintSetup)->isEnabled());
    frame().command(MainCommand::NextPane)->trigger();
    for (MainCommand which : paneCommands)
        EXPECT_TRUE(frame().command(which)->isEnabled());
}

TEST_F(MainFrameFixture, TheToolbarEntryFollowsTheToolbar)
{
    frame().show();
    auto* standard = frame().findChild<QToolBar*>(QStringLiteral("StandardToolBar"));
    ASSERT_NE(standard, nullptr);
    QAction* entry = frame().command(MainCommand::ToggleToolbar);
    standard->hide(); // as from the toolbar's own context menu
    EXPECT_FALSE(entry->isChecked());
    entry->trigger();
    EXPECT_TRUE(standard->isVisible());
    EXPECT_TRUE(entry->isChecked());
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

TEST(CVelmoraApp, APortOnTheCommandLineIsOpenedAsIfChosen)
{
    QTemporaryDir dir;
    CVelmoraApp app;
    ASSERT_TRUE(app.initInstance({QStringLiteral("harvane"), QStringLiteral("--demo"),
                                  QStringLiteral("--data-dir"), dir.path(),
                                  QStringLiteral("--port"), QStringLiteral("sim:logger")}));
    QApplication::processEvents(); // opened once the window is up
    EXPECT_TRUE(app.mainFrame()->isPortOpen());
    EXPECT_EQ(app.mainFrame()->portName(), QStringLiteral("sim:logger"));
    EXPECT_EQ(app.mainFrame()->portList()->currentText(), QStringLiteral("sim:logger"));
    // The demo's panes say what to try.
    ASSERT_NE(app.mainFrame()->leftPane()->emptyHint(), nullptr);
    EXPECT_TRUE(app.mainFrame()->leftPane()->emptyHint()->isVisible());
}

TEST(CVelmoraApp, HelpAndVersionNeedNoDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const char* option : {"--help", "--version"}) {
        QProcess harvane;
        harvane.setProcessEnvironment(environment);
        harvane.start(QStringLiteral(HARVANE_APP_PATH), {QString::fromLatin1(option)});
        ASSERT_TRUE(harvane.waitForFinished(20'000)) << option;
        EXPECT_EQ(harvane.exitStatus(), QProcess::NormalExit) << option;
        EXPECT_EQ(harvane.exitCode(), 0) << option;
        const QString out = QString::fromLocal8Bit(harvane.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QLatin1String(option) == QLatin1String("--help")
                                     ? QStringLiteral("--port")
                                     : QStringLiteral("1.3.0")))
            << option << out.toStdString();
    }
}

TEST(CYesNoDlg, TheWindowManagersCloseIsNoAnswer)
{
    CYesNoDlg dialog(QStringLiteral("Stop logging for sure?"));
    dialog.show();
    QCloseEvent close;
    QApplication::sendEvent(&dialog, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(dialog.isVisible());
    dialog.yesButton()->click();
    EXPECT_EQ(dialog.result(), CYesNoDlg::ResultYes);
    EXPECT_FALSE(dialog.isVisible());
}
