// Saving the document from the main window: after a download, never over the
// file that was open, and with the default extension.

#include "data/CVelmoraDoc.h"
#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "data/ui/COmbrelRepeaterDataReadDlg.h"
#include "tests/support/MainFrameFixture.h"
#include "tests/support/StreamBuilder.h"

#include <QFile>
#include <QPushButton>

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
