// Reaching a logger through the base station by its implant's ID: the
// loggers read before offered beside "Pick Implant ID:", the last implant
// picked, what the Read Settings dialog says while the logger is called, and
// the keyboard in the two dialogs that reach a logger.

#include "base/ui/COmbrelRepDownloadDataViaBaseDlg.h"
#include "base/ui/COmbrelRepGetSetgsViaBaseDlg.h"
#include "base/ui/ImplantIdField.h"
#include "base/ui/KnownLoggerBox.h"
#include "base/ui/LoggerControlGroup.h"
#include "data/ui/COmbrelRepeaterDataReadDlg.h"
#include "link/CommandCode.h"
#include "logger/KnownLoggers.h"
#include "logger/ui/COmbrelRepeaterConfigDlg.h"
#include "tests/support/BaseFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
using State = LoggerConnection::State;
} // namespace

struct PickImplantFixture : BaseFixture {
    PickImplantFixture()
    {
        fieldLogger().setClockFrozen(true);
        fieldLogger().setMemory(Bytes(1500, 0x5A));
    }
    std::unique_ptr<COmbrelRepDownloadDataViaBaseDlg> downloadDialog()
    {
        return std::make_unique<COmbrelRepDownloadDataViaBaseDlg>(context(),
                                                                  BaseDownloadProcedure::Hooks{});
    }
    static QStringList items(const KnownLoggerBox* box)
    {
        QStringList found;
        for (int i = 0; i < box->count(); ++i)
            found << box->itemText(i);
        return found;
    }
    // Shows the dialog as the active window, so that the keyboard reaches it.
    static void activate(QWidget* dialog)
    {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    }
};

// Every read that gets a logger's status, cable or base station, adds its
// logger and implant; the box beside "Pick Implant ID:" offers them, and a
// choice puts the implant into the field.
TEST_F(PickImplantFixture, TheLoggersReadBeforeAreOfferedWithTheirImplants)
{
    {
        auto first = downloadDialog();
        EXPECT_EQ(items(first->knownLoggers()), QStringList{QStringLiteral("No logger read yet")});
    }
    // Through the base station: logger 12 with implant 7 (settings) and
    // logger 33 with implant 9 (a download).
    SimulatedLogger& other = base.addLogger();
    other.status()[46] = 9;
    other.status()[47] = 33;
    other.setMemory(Bytes(300, 0x33));
    {
        COmbrelRepGetSetgsViaBaseDlg settings(context());
        settings.implantField()->setText(QStringLiteral("7"));
        settings.readButton()->click();
        auto download = downloadDialog();
        download->implantField()->setText(QStringLiteral("9"));
        download->readButton()->click();
        ASSERT_EQ(download->procedure().lastOutcome(), BaseDownloadProcedure::Outcome::Completed);
    }
    // On the cable: logger 21, read with implant 5, then paired anew with 6
    // and downloaded.
    SimulatedLogger near;
    near.status()[46] = 5;
    near.status()[47] = 21;
    SimulatedDeviceLink cable(near, pump);
    ASSERT_TRUE(cable.open(QStringLiteral("sim:logger")));
    const DeviceContext onCable{cable, pump, prompts, folders};
    {
        COmbrelRepeaterConfigDlg direct(onCable);
        direct.readButton()->click();
        near.status()[46] = 6;
        pump.setCurrentDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)));
        COmbrelRepeaterDataReadDlg reader(onCable, {});
        reader.readButton()->click();
    }
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();

    auto dialog = downloadDialog();
    KnownLoggerBox* box = dialog->knownLoggers();
    EXPECT_EQ(items(box), (QStringList{QStringLiteral("Loggers read before"),
                                       QStringLiteral("Logger 12: implant 7, read 2024-03-03"),
                                       QStringLiteral("Logger 21: implant 6, read 2024-03-05"),
                                       QStringLiteral("Logger 33: implant 9, read 2024-03-03")}));
    // A logger the vicinity list names: its implant goes into the field.
    activate(dialog.get());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(dialog->implantField()->text(), QStringLiteral("7"));
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(dialog->implantField()->text(), QStringLiteral("9"));

    // The command-line tool keeps the list in the same place.
    EXPECT_EQ(KnownLoggers(folders).pairs().size(), 3u);
}

// The list is a convenience: one that cannot be written (here a folder
// stands where its file goes) is noted beside what was read, in every dialog
// that reads a logger's status, and the read itself goes on as ever; the
// note goes with the next read that writes the list.
TEST_F(PickImplantFixture, AListThatCannotBeWrittenIsNotedAndTheReadGoesOn)
{
    const QString listPath = dataRoot.filePath(QString::fromLatin1(KnownLoggers::FileName));
    ASSERT_TRUE(QDir().mkdir(listPath));
    const QString note = KnownLoggers(folders).failureNote();
    EXPECT_EQ(note, QStringLiteral("Note: the list of the loggers read before could not be "
                                   "written to %1. What was read is not affected.")
                        .arg(QDir::toNativeSeparators(listPath)));

    COmbrelRepGetSetgsViaBaseDlg settings(context());
    settings.implantField()->setText(QStringLiteral("7"));
    settings.readButton()->click();
    EXPECT_TRUE(settings.procedure().lastStatus().has_value());
    EXPECT_EQ(settings.loggerControl()->noteText()->text(), note);
    EXPECT_TRUE(settings.loggerControl()->noteText()->isVisibleTo(&settings));

    auto download = downloadDialog();
    download->implantField()->setText(QStringLiteral("7"));
    download->readButton()->click();
    EXPECT_EQ(download->procedure().lastOutcome(), BaseDownloadProcedure::Outcome::Completed);
    EXPECT_EQ(download->loggerControl()->noteText()->text(), note);

    SimulatedLogger near;
    SimulatedDeviceLink cable(near, pump);
    ASSERT_TRUE(cable.open(QStringLiteral("sim:logger")));
    const DeviceContext onCable{cable, pump, prompts, folders};
    COmbrelRepeaterConfigDlg direct(onCable);
    direct.readButton()->click();
    EXPECT_EQ(direct.outcomeText()->text(), note);
    COmbrelRepeaterDataReadDlg reader(onCable, {});
    reader.readButton()->click();
    EXPECT_TRUE(reader.procedure().lastComplete());
    EXPECT_TRUE(reader.summaryText()->toPlainText().endsWith(QLatin1Char('\n') + note))
        << reader.summaryText()->toPlainText().toStdString();
    // No message box: the reads succeeded.
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();

    // Writable again: the next read keeps its logger, and says nothing more.
    ASSERT_TRUE(QDir(listPath).removeRecursively());
    settings.readButton()->click();
    EXPECT_TRUE(settings.loggerControl()->noteText()->text().isEmpty());
    EXPECT_FALSE(settings.loggerControl()->noteText()->isVisibleTo(&settings));
    download->readButton()->click();
    EXPECT_TRUE(download->loggerControl()->noteText()->text().isEmpty());
    direct.readButton()->click();
    EXPECT_TRUE(direct.outcomeText()->text().isEmpty());
    reader.readButton()->click();
    EXPECT_FALSE(reader.summaryText()->toPlainText().contains(note));
    EXPECT_EQ(KnownLoggers(folders).pairs().size(), 1u);
}

TEST_F(PickImplantFixture, TheLastImplantPickedIsOfferedNextTime)
{
    {
        COmbrelRepGetSetgsViaBaseDlg fresh(context());
        EXPECT_EQ(fresh.implantField()->text(), QStringLiteral("0"));
        fresh.implantField()->setText(QStringLiteral("7"));
        fresh.readButton()->click();
    }
    // Both dialogs that reach a logger start with it, in this run and the next.
    auto download = downloadDialog();
    EXPECT_EQ(download->implantField()->text(), QStringLiteral("7"));
    download->implantField()->setText(QStringLiteral("12"));
    base.radioFaults().neverConnects = true;
    once([&] { return download->procedure().state() == State::WaitLogger; },
         [&] { download->readButton()->click(); });
    download->readButton()->click();
    EXPECT_EQ(KnownLoggers(folders).lastPickedImplant(), 12);
    COmbrelRepGetSetgsViaBaseDlg settings(context());
    EXPECT_EQ(settings.implantField()->text(), QStringLiteral("12"));
}

// A logger that never answers: the dialog says whom it is waiting for, and
// for how long, instead of only turning the cogs.
TEST_F(PickImplantFixture, ReadSettingsSaysWhichLoggerItIsWaitingFor)
{
    COmbrelRepGetSetgsViaBaseDlg dialog(context());
    QLabel* line = dialog.loggerControl()->connectionText();
    EXPECT_TRUE(line->isVisibleTo(&dialog));
    EXPECT_TRUE(line->text().isEmpty());
    dialog.implantField()->setText(QStringLiteral("5")); // no logger of implant 5 in range
    QString shown;
    pump.at(pump.nowMs() + 5300, [&] {
        shown = line->text();
        dialog.readButton()->click();
    });
    dialog.readButton()->click();
    EXPECT_EQ(shown.toStdString(), "Waiting for the logger of implant 5... 00:00:05");
    EXPECT_TRUE(line->text().isEmpty());

    // Once it answers, the status is what it waits for; at the end nothing.
    dialog.implantField()->setText(QStringLiteral("7"));
    shown.clear();
    // A look inside the wait for the status frame.
    once([&] { return dialog.procedure().state() == State::ReceiveStatus; },
         [&] { pump.after(30, [&] { shown = line->text(); }); });
    dialog.readButton()->click();
    EXPECT_EQ(shown.toStdString(), "The logger of implant 7 answered: waiting for its status...");
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_TRUE(dialog.procedure().lastStatus().has_value());
}

// Enter in "Pick Implant ID:" starts the dialog's main action, and the
// button that then stops it keeps the focus.
TEST_F(PickImplantFixture, EnterInThePickFieldStartsTheDialogsAction)
{
    {
        auto dialog = downloadDialog();
        activate(dialog.get());
        dialog->implantField()->setFocus();
        dialog->implantField()->setText(QStringLiteral("7"));
        bool focusedWhileRunning = false;
        once([&] { return dialog->procedure().state() == State::ReceiveChunk; },
             [&] {
                 focusedWhileRunning =
                     dialog->readButton()->hasFocus() &&
                     dialog->readButton()->text() == QStringLiteral("Abort Reading");
             });
        QTest::keyClick(dialog->implantField(), Qt::Key_Return);
        EXPECT_EQ(dialog->procedure().runCount(), 1);
        EXPECT_EQ(dialog->procedure().lastOutcome(), BaseDownloadProcedure::Outcome::Completed);
        EXPECT_TRUE(focusedWhileRunning);
        EXPECT_TRUE(dialog->readButton()->hasFocus());
        EXPECT_TRUE(dialog->isVisible());
    }
    {
        COmbrelRepGetSetgsViaBaseDlg dialog(context());
        activate(&dialog);
        dialog.implantField()->setFocus();
        dialog.implantField()->setText(QStringLiteral("7"));
        // Enter again while the read runs does not stop it: the field stays
        // usable during a read, but only the button stops it.
        once([&] { return dialog.procedure().state() == State::WaitLogger; },
             [&] { QTest::keyClick(dialog.implantField(), Qt::Key_Return); });
        QTest::keyClick(dialog.implantField(), Qt::Key_Return);
        EXPECT_EQ(dialog.procedure().runCount(), 1);
        EXPECT_TRUE(dialog.procedure().lastStatus().has_value());
        EXPECT_FALSE(dialog.procedure().lastReportPath().isEmpty());
    }
}

// Esc during a download stops it, as "Abort Reading" does, and the dialog
// stays; when nothing runs, Esc closes it.
TEST_F(PickImplantFixture, EscDuringADownloadStopsIt)
{
    fieldLogger().setMemory(Bytes(3000, 0x5A));
    auto dialog = downloadDialog();
    dialog->implantField()->setText(QStringLiteral("7"));
    activate(dialog.get());
    dialog->readButton()->setFocus();
    once([&] { return dialog->procedure().position() == 1000; },
         [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); });
    QTest::keyClick(dialog->readButton(), Qt::Key_Space);
    EXPECT_EQ(dialog->procedure().lastOutcome(), BaseDownloadProcedure::Outcome::Aborted);
    EXPECT_LT(dialog->procedure().position(), 3000u);
    EXPECT_TRUE(dialog->isVisible());
    // The focus stayed on the start/stop button through both presses.
    EXPECT_TRUE(dialog->readButton()->hasFocus());
    EXPECT_EQ(dialog->readButton()->text(), QStringLiteral("Read Data"));

    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}
