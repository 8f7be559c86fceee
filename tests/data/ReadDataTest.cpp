#include "data/DataFile.h"
#include "data/ui/COmbrelRepeaterDataReadDlg.h"
#include "link/CommandCode.h"
#include "logger/DataFolders.h"
#include "sim/SimulatedDeviceLink.h"
#include "sim/SimulatedLogger.h"
#include "sim/SimulatedPump.h"
#include "tests/support/ConfigDialogFixture.h"
#include "tests/support/RecordingLink.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

std::vector<std::uint8_t> pattern(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

void announce(SimulatedLogger& logger, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        logger.status()[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
}

} // namespace

// The read-data dialog on the simulated logger.
struct ReadDataFixture : ConfigDialogFixture {
    bool saveAnswer = true;
    int saveQuestions = 0;
    std::optional<DataDocument> installed;
    QString installedFile;
    std::unique_ptr<COmbrelRepeaterDataReadDlg> reader;

    ReadDataFixture()
    {
        pump.setCurrentDateTime(QDateTime(QDate(2021, 3, 3), QTime(14, 5, 9)));
        logger.status()[46] = 12;
        logger.status()[47] = 7;
        useHooks({});
    }
    // A new dialog with these hooks, and the fixture's own document ones.
    void useHooks(ReadDataProcedure::Hooks hooks)
    {
        hooks.saveModified = [this] {
            ++saveQuestions;
            return saveAnswer;
        };
        hooks.installData = [this](DataDocument data, const QString& file) {
            installed = std::move(data);
            installedFile = file;
        };
        reader = std::make_unique<COmbrelRepeaterDataReadDlg>(context(), std::move(hooks));
    }
    QByteArray written() const
    {
        QFile file(reader->procedure().lastFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool sentDump() const
    {
        const auto codes = link.codes();
        return std::find(codes.begin(), codes.end(), CommandCode::DumpMemory) != codes.end();
    }
};

TEST_F(ReadDataFixture, AWholeMemoryBecomesAFileAndTheDocument)
{
    logger.setMemory(pattern(5000));
    logger.status()[46] = 12;
    const std::int64_t start = pump.nowMs();
    reader->readButton()->click();
    EXPECT_TRUE(prompts.messages().isEmpty())
        << prompts.messages().join(QLatin1Char('|')).toStdString();
    const QString path = reader->procedure().lastFilePath();
    EXPECT_EQ(QFileInfo(path).dir().dirName(), QStringLiteral("ReadData"));
    EXPECT_TRUE(
        QFileInfo(path).fileName().startsWith(QStringLiteral("ImpID12LogID7_2021-03-03_14h05m")))
        << path.toStdString();
    const QByteArray file = written();
    ASSERT_EQ(file.size(), 81 + 5000);
    const auto memory = pattern(5000);
    EXPECT_EQ(file.mid(81), QByteArray(reinterpret_cast<const char*>(memory.data()), 5000));
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->bytes(), file.mid(9));
    // About 0.7 s of identify, status and drains, then the line rate; no
    // 2-second stall at the end.
    EXPECT_LT(pump.nowMs() - start, 750 + 5000 * 1000 / 5760 + 1000);
    EXPECT_EQ(reader->progressText()->text().left(20), QStringLiteral("5000 of 5000 bytes ·"));
    EXPECT_TRUE(reader->readButton()->isEnabled());
    EXPECT_TRUE(reader->okButton()->isEnabled());
    EXPECT_FALSE(reader->okButton()->isVisible());
    EXPECT_FALSE(reader->abortButton()->isEnabled());
}

TEST_F(ReadDataFixture, AnEmptyMemoryGivesAHeaderOnlyFile)
{
    logger.setMemory({});
    reader->readButton()->click();
    EXPECT_EQ(written().size(), 81);
    EXPECT_TRUE(
        reader->summaryText()->toPlainText().contains(QStringLiteral("Used Memory: \t0.000000 %")));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(ReadDataFixture, NMinusOneBytesEndWithoutTheStall)
{
    logger.setMemory(pattern(999));
    announce(logger, 1000);
    const std::int64_t start = pump.nowMs();
    reader->readButton()->click();
    EXPECT_LT(pump.nowMs() - start, 1500);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(written().size(), 81 + 1000);
}

TEST_F(ReadDataFixture, AStallEndsAfterTwoSecondsAndSaysWhatIsMissing)
{
    logger.setMemory(pattern(3000));
    announce(logger, 5000);
    const std::int64_t start = pump.nowMs();
    reader->readButton()->click();
    EXPECT_GE(pump.nowMs() - start, 300 + 3000 * 1000 / 5760 + 2000);
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral(
                  "The logger stopped sending: 2000 of 5000 data bytes never arrived. "
                  "They are written as 0xFF.")});
    const QByteArray file = written();
    ASSERT_EQ(file.size(), 81 + 5000);
    EXPECT_EQ(file.mid(81 + 3000), QByteArray(2000, static_cast<char>(0xFF)));
    EXPECT_EQ(reader->procedure().lastMissingBytes(), 2000u);
}

TEST_F(ReadDataFixture, BytesBeyondNAreCountedButNotStored)
{
    logger.setMemory(pattern(1000));
    logger.setDumpExtraBytes(150);
    reader->readButton()->click();
    EXPECT_EQ(reader->procedure().lastBytesRead(), 1150u);
    EXPECT_EQ(written().size(), 81 + 1000);
}

TEST_F(ReadDataFixture, TheSummaryUsesTheCapacitySelector)
{
    logger.setMemory(pattern(2000));
    for (const std::uint8_t selector : {std::uint8_t{2}, std::uint8_t{3}}) {
        logger.status()[4] = 0;
        logger.status()[5] = selector;
        reader->readButton()->click();
        const float percent = 2000.0F / (selector == 3 ? 67104864.0F : 33552432.0F) * 100.0F;
        EXPECT_EQ(reader->summaryText()->toPlainText(),
                  ReadDataProcedure::summary(7, 12, percent)
                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

TEST_F(ReadDataFixture, LoggingIsRefusedAfterTheSummaryIsShown)
{
    logger.setMemory(pattern(100));
    logger.status()[50] |= 0x01;
    reader->readButton()->click();
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Please turn off logging before reading data!")});
    EXPECT_TRUE(reader->summaryText()->toPlainText().startsWith(
        QStringLiteral("Logger ID: \t7\nImplant ID: \t12")));
    EXPECT_FALSE(sentDump());
    EXPECT_FALSE(installed.has_value());
}

TEST_F(ReadDataFixture, UnsavedDataAreOfferedForSavingFirst)
{
    saveAnswer = false; // the user cancels
    reader->readButton()->click();
    EXPECT_EQ(saveQuestions, 1);
    EXPECT_TRUE(link.writes().empty());
    EXPECT_TRUE(reader->readButton()->isEnabled());
}

TEST_F(ReadDataFixture, AnAbortKeepsWhatArrivedAndSaysWhatIsMissing)
{
    logger.setMemory(pattern(20'000));
    QString whileRunning;
    pump.at(pump.nowMs() + 1500, [&] {
        whileRunning = reader->progressText()->text();
        reader->abortButton()->click();
    });
    reader->readButton()->click();
    // The time left meant something while the dump ran, and nothing after.
    EXPECT_TRUE(whileRunning.contains(QStringLiteral(" left"))) << whileRunning.toStdString();
    EXPECT_FALSE(reader->progressText()->text().contains(QStringLiteral(" left")))
        << reader->progressText()->text().toStdString();
    EXPECT_TRUE(reader->progressText()->text().contains(QStringLiteral("bytes/s")));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(QStringLiteral("Reading was aborted: ")));
    const QByteArray file = written();
    EXPECT_EQ(file.size(), 81 + 20'000);
    const auto memory = pattern(20'000);
    const std::uint32_t got = 20'000 - reader->procedure().lastMissingBytes();
    EXPECT_GT(got, 4000u);
    EXPECT_LT(got, 20'000u);
    EXPECT_EQ(
        file.mid(81, static_cast<qsizetype>(got)),
        QByteArray(reinterpret_cast<const char*>(memory.data()), static_cast<qsizetype>(got)));
    EXPECT_TRUE(installed.has_value());
}

TEST_F(ReadDataFixture, AnUnwritableReadDataIsFoundBeforeAnythingIsRead)
{
    logger.setMemory(pattern(500));
    // ReadData taken by a file.
    QFile blocker(dataRoot.filePath(QStringLiteral("ReadData")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    reader->readButton()->click();
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Error: Can not write data files into the folder %1!")
                              .arg(dataRoot.filePath(QStringLiteral("ReadData")))});
    EXPECT_TRUE(link.writes().empty()); // not even the identify
    EXPECT_FALSE(installed.has_value());
    EXPECT_TRUE(reader->readButton()->isEnabled());

    // ReadData on a disk that cannot be written (a locked card, a read-only
    // mount; permissions would not stop the root that runs these tests).
    SmallDisk disk(64 * 1024, true);
    if (!disk.reasonUnavailable().empty())
        GTEST_SKIP() << disk.reasonUnavailable();
    folders = DataFolders(disk.path());
    prompts.clear();
    reader->readButton()->click();
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Error: Can not write data files into the folder %1!")
                              .arg(disk.filePath(QStringLiteral("ReadData")))});
    EXPECT_TRUE(link.writes().empty());
    EXPECT_FALSE(installed.has_value());
}

TEST_F(ReadDataFixture, NoLoggerOrNoPortGiveTheirMessages)
{
    logger.faults().silent = true;
    reader->readButton()->click();
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("No communication, please check connection to logger!")});
    prompts.clear();
    deviceLink.close();
    reader->readButton()->click();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Please choose a COM port first!")});
}

// A reader whose file goes to a place of the caller's choosing, as
// `harvane-cli read-data -o` asks.
struct ReadDataToTargetFixture : ReadDataFixture {
    void useTarget(const QString& target)
    {
        ReadDataProcedure::Hooks hooks;
        hooks.targetPath = target;
        useHooks(std::move(hooks));
    }
};

TEST_F(ReadDataToTargetFixture, ATargetThatCannotBeWrittenIsRefusedBeforeAnythingIsSent)
{
    logger.setMemory(pattern(500));
    useTarget(QStringLiteral("/no/such/dir/x.bin"));
    reader->readButton()->click();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral(
                                      "Error: Can not write the data file /no/such/dir/x.bin!")});
    EXPECT_TRUE(link.writes().empty());
    EXPECT_FALSE(installed.has_value());
    EXPECT_TRUE(reader->readButton()->isEnabled());
}

TEST_F(ReadDataToTargetFixture, ATargetThatFailsAtTheEndSendsTheDataToReadData)
{
    logger.setMemory(pattern(5000)); // about 0.9 s of dump, after 0.7 s of status
    QTemporaryDir elsewhere;
    const QString folder = elsewhere.filePath(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("cow.bin"));
    useTarget(target);
    // The stick is pulled while the data come in.
    pump.at(pump.nowMs() + 1200, [&] { QDir(folder).removeRecursively(); });
    reader->readButton()->click();
    const QString kept = reader->procedure().lastFilePath();
    EXPECT_EQ(QFileInfo(kept).dir().dirName(), QStringLiteral("ReadData"));
    EXPECT_EQ(written().size(), 81 + 5000);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains(QDir::toNativeSeparators(kept)));
    EXPECT_TRUE(reader->procedure().lastComplete());
}

TEST_F(ReadDataFixture, TheProgressBarCountsBytes)
{
    logger.setMemory(pattern(700)); // under one kilobyte
    reader->readButton()->click();
    EXPECT_EQ(reader->progressBar()->maximum(), 700);
    EXPECT_EQ(reader->progressBar()->value(), 700);

    logger.setMemory(pattern(1000));
    announce(logger, 5000); // stalls after 1000 of 5000
    reader->readButton()->click();
    EXPECT_EQ(reader->progressBar()->maximum(), 5000);
    EXPECT_EQ(reader->progressBar()->value(), 1000);
    EXPECT_FALSE(reader->procedure().lastComplete());
}

TEST_F(ReadDataFixture, EnterClosesTheDialogOnlyOnceOkIsEnabled)
{
    logger.setMemory(pattern(100));
    reader->show();
    QTest::keyClick(reader.get(), Qt::Key_Return);
    EXPECT_TRUE(reader->isVisible()); // nothing to close on yet
    reader->readButton()->click();
    ASSERT_TRUE(reader->okButton()->isEnabled());
    QTest::keyClick(reader.get(), Qt::Key_Return);
    EXPECT_FALSE(reader->isVisible());
    EXPECT_EQ(reader->result(), QDialog::Accepted);
}

TEST_F(ReadDataFixture, WhatArrivesIsOnTheDiskWhileTheDumpRuns)
{
    const auto memory = pattern(40'000); // about 7 s at the line rate
    logger.setMemory(memory);
    std::optional<DataFile::Loaded> midway;
    QString partialPath;
    pump.at(pump.nowMs() + 5000, [&] {
        partialPath = reader->procedure().lastPartialPath();
        // As a program that crashed now would have left it.
        midway = DataFile::load(partialPath);
    });
    reader->readButton()->click();

    ASSERT_TRUE(midway.has_value());
    ASSERT_TRUE(midway->document.has_value()) << midway->error.toStdString();
    const DataDocument& kept = *midway->document;
    const std::size_t count = kept.header().usedMemoryBytes();
    EXPECT_GT(count, 10'000u); // about 4 s of data, up to the last checkpoint
    EXPECT_LT(count, 40'000u);
    EXPECT_EQ(kept.stream().size(), count);
    EXPECT_TRUE(std::equal(kept.stream().begin(), kept.stream().end(), memory.begin()));
    // The implant and logger IDs are those of the logger read.
    EXPECT_EQ(kept.header().implantId(), 12);
    // Done: the real file as ever, and the partial one gone.
    EXPECT_EQ(written().size(), 81 + 40'000);
    EXPECT_FALSE(QFile::exists(partialPath));
    EXPECT_TRUE(
        QFileInfo(partialPath).fileName().startsWith(QStringLiteral("ImpID12LogID7_2021-03-03")));
}

// Where the data went: shown in the dialog, with a button that opens the
// folder, and handed to the document with the data.
TEST_F(ReadDataFixture, TheDialogSaysWhereTheFileWentAndOpensItsFolder)
{
    QStringList opened;
    reader->setFolderOpener([&](const QString& folder) { opened.append(folder); });
    reader->show();
    EXPECT_FALSE(reader->fileText()->isVisible());
    EXPECT_FALSE(reader->openFolderButton()->isVisible());
    logger.setMemory(pattern(3000));
    reader->readButton()->click();
    const QString path = reader->procedure().lastFilePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(reader->fileText()->isVisible());
    EXPECT_EQ(reader->fileText()->text(),
              QStringLiteral("Saved as %1").arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(installedFile, path);
    ASSERT_TRUE(reader->openFolderButton()->isVisible());
    reader->openFolderButton()->click();
    EXPECT_EQ(opened, QStringList{dataRoot.filePath(QStringLiteral("ReadData"))});

    // A read that is refused shows no file of an earlier one.
    logger.status()[50] |= 0x01;
    reader->readButton()->click();
    EXPECT_FALSE(reader->fileText()->isVisible());
    EXPECT_FALSE(reader->openFolderButton()->isVisible());
}

// The same logger read twice in one second (a script, or the hour the clock
// goes back in autumn): each download keeps its own file.
TEST_F(ReadDataFixture, TwoDownloadsInTheSameSecondGetTwoFiles)
{
    const QDateTime start(QDate(2021, 10, 31), QTime(2, 30, 0));
    std::vector<QString> paths;
    for (const std::uint8_t offset : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        auto memory = pattern(2000);
        for (auto& byte : memory)
            byte = static_cast<std::uint8_t>(byte + offset);
        logger.setMemory(memory);
        pump.setCurrentDateTime(start);
        reader->readButton()->click();
        paths.push_back(reader->procedure().lastFilePath());
        EXPECT_EQ(written().mid(81),
                  QByteArray(reinterpret_cast<const char*>(memory.data()), 2000));
    }
    ASSERT_EQ(paths.size(), 3u);
    const QString first = QFileInfo(paths[0]).completeBaseName();
    EXPECT_EQ(QFileInfo(paths[1]).fileName(), first + QStringLiteral("_2.bin"));
    EXPECT_EQ(QFileInfo(paths[2]).fileName(), first + QStringLiteral("_3.bin"));
    EXPECT_EQ(filesIn(QStringLiteral("ReadData")).size(), 3);
    // The first is as it was written.
    QFile file(paths[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(static_cast<std::uint8_t>(file.readAll().at(81)), pattern(1)[0]);
    EXPECT_TRUE(prompts.messages().isEmpty())
        << prompts.messages().join(QLatin1Char('|')).toStdString();
}

namespace {

// A file system that reports the free space the test names.
class ReportedSpace final : public FileSystemAccess {
public:
    explicit ReportedSpace(qint64 free) : m_free(free) {}
    [[nodiscard]] std::optional<qint64> availableBytes(const QString&) const override
    {
        return m_free;
    }

private:
    qint64 m_free;
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(count));
}

} // namespace

// The data file (signature, header, 10000 data bytes: 10081 bytes) takes
// three blocks of 4096; the logger is asked for its memory only when they
// are free.
TEST_F(ReadDataFixture, TheFreeSpaceIsCheckedBeforeTheLoggerSendsItsMemory)
{
    logger.setMemory(pattern(10'000));
    const struct {
        qint64 free;
        bool read;
    } cases[] = {{0, false}, {12'287, false}, {12'288, true}, {1'000'000'000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        ReadDataProcedure::Hooks hooks;
        hooks.files = std::make_shared<ReportedSpace>(c.free);
        useHooks(std::move(hooks));
        link.clear();
        prompts.clear();
        installed.reset();
        reader->readButton()->click();
        EXPECT_EQ(sentDump(), c.read);
        EXPECT_EQ(installed.has_value(), c.read);
        if (c.read) {
            EXPECT_TRUE(prompts.messages().isEmpty());
            EXPECT_EQ(written().size(), 81 + 10'000);
        } else {
            EXPECT_EQ(prompts.messages(),
                      QStringList{QStringLiteral(
                                      "There is not enough free space for the data: the data file "
                                      "needs 10081 bytes, and %1 has %2 bytes free. The download "
                                      "was not started.")
                                      .arg(dataRoot.filePath(QStringLiteral("ReadData")))
                                      .arg(c.free)});
            EXPECT_TRUE(reader->procedure().lastFilePath().isEmpty());
        }
    }
    // Only the two downloads made files; the refusals left nothing behind.
    EXPECT_EQ(filesIn(QStringLiteral("ReadData")).size(), 2);
}

// On a real disk that is too small: refused at once, not after streaming
// the whole memory into a file that cannot hold it.
TEST_F(ReadDataFixture, ADiskTooSmallForTheMemoryIsFoundBeforeTheDump)
{
    SmallDisk disk(64 * 1024);
    if (!disk.reasonUnavailable().empty())
        GTEST_SKIP() << disk.reasonUnavailable();
    folders = DataFolders(disk.path());
    logger.setMemory(pattern(100'000));
    const std::int64_t start = pump.nowMs();
    reader->readButton()->click();
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(
        QStringLiteral("There is not enough free space for the data: the data file needs 100081 "
                       "bytes")))
        << prompts.messages()[0].toStdString();
    EXPECT_FALSE(sentDump());
    EXPECT_LT(pump.nowMs() - start, 2000);
    EXPECT_TRUE(QDir(disk.filePath(QStringLiteral("ReadData"))).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(installed.has_value());
}

// Another program fills the disk while the data come: what arrived and fits
// is in the partial file, and its header counts exactly that; the document
// still gets everything, unsaved.
TEST_F(ReadDataFixture, ADiskThatFillsUpKeepsWhatFittedAndCountsIt)
{
    SmallDisk disk(256 * 1024);
    if (!disk.reasonUnavailable().empty())
        GTEST_SKIP() << disk.reasonUnavailable();
    folders = DataFolders(disk.path());
    const auto memory = pattern(100'000); // about 17 s at the line rate
    logger.setMemory(memory);
    pump.at(pump.nowMs() + 5500, [&] { disk.fillLeaving(0); });
    reader->readButton()->click();

    const QString partial = reader->procedure().lastPartialPath();
    ASSERT_FALSE(partial.isEmpty());
    const DataFile::Loaded kept = DataFile::load(partial);
    ASSERT_TRUE(kept.document.has_value()) << kept.error.toStdString();
    const std::uint32_t count = kept.document->header().usedMemoryBytes();
    // About 4.8 s of data when the disk filled; every byte of it there.
    EXPECT_GT(count, 20'000u);
    EXPECT_LT(count, 100'000u);
    EXPECT_EQ(contentOf(partial).size(), 81 + static_cast<qsizetype>(count));
    EXPECT_EQ(bytesOf({kept.document->stream().begin(), kept.document->stream().end()}, count),
              bytesOf(memory, count));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(
        prompts.messages()[0].startsWith(QStringLiteral("Error: Can not write the data file")))
        << prompts.messages()[0].toStdString();
    EXPECT_TRUE(prompts.messages()[0].contains(
        QStringLiteral(
            "What arrived and fitted on the disk, %1 of 100000 data bytes, is kept in %2.")
            .arg(count)
            .arg(partial)))
        << prompts.messages()[0].toStdString();
    EXPECT_TRUE(reader->procedure().lastFilePath().isEmpty());
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->bytes().mid(72), bytesOf(memory, memory.size()));
    EXPECT_TRUE(installedFile.isEmpty());
}

// The partial file becomes the data file by a rename: a disk with room for
// one copy of the data, not two, takes a whole download.
TEST_F(ReadDataFixture, ADownloadNeedsItsSizeOnlyOnceOnTheDisk)
{
    SmallDisk disk(256 * 1024);
    if (!disk.reasonUnavailable().empty())
        GTEST_SKIP() << disk.reasonUnavailable();
    folders = DataFolders(disk.path());
    const auto memory = pattern(150'000); // 37 blocks; two copies would need 74 of 64
    logger.setMemory(memory);
    reader->readButton()->click();
    EXPECT_TRUE(prompts.messages().isEmpty())
        << prompts.messages().join(QLatin1Char('|')).toStdString();
    const QString path = reader->procedure().lastFilePath();
    EXPECT_EQ(QFileInfo(path).dir().path(), disk.filePath(QStringLiteral("ReadData")));
    const QByteArray file = contentOf(path);
    ASSERT_EQ(file.size(), 81 + 150'000);
    EXPECT_EQ(file.mid(81), bytesOf(memory, memory.size()));
    EXPECT_EQ(QDir(disk.filePath(QStringLiteral("ReadData"))).entryList(QDir::Files),
              QStringList{QFileInfo(path).fileName()});
}

// `read-data -o cow.bin` where cow.bin holds an earlier download: only a
// whole download replaces it; one that was aborted, stalled or cut off is
// kept beside it, under the name the message gives.
TEST_F(ReadDataToTargetFixture, AnIncompleteDownloadNeverReplacesAFileThatIsThere)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("cow.bin"));
    const auto earlierMemory = pattern(1600);
    QByteArray earlierBytes(72, '\0');
    earlierBytes += bytesOf(earlierMemory, earlierMemory.size());
    for (int i = 0; i < 4; ++i)
        earlierBytes[20 + i] = static_cast<char>((1600 >> (8 * i)) & 0xFF);
    ASSERT_TRUE(DataFile::save(target, DataDocument(earlierBytes)));
    const QByteArray earlier = contentOf(target);

    enum class Ending { Aborted, Stalled, Lost };
    const struct {
        Ending ending;
        const char* message;
        const char* kept;
    } cases[] = {
        {Ending::Stalled, "The logger stopped sending", "cow-incomplete.bin"},
        {Ending::Lost, "The connection was lost", "cow-incomplete_2.bin"},
        {Ending::Aborted, "Reading was aborted", "cow-incomplete_3.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        prompts.clear();
        logger.setMemory(pattern(20'000));
        if (c.ending == Ending::Stalled)
            announce(logger, 30'000);
        useTarget(target);
        if (c.ending == Ending::Aborted)
            pump.at(pump.nowMs() + 1500, [this] { reader->abortButton()->click(); });
        if (c.ending == Ending::Lost)
            pump.at(pump.nowMs() + 1500, [this] { logger.unplug(); });
        reader->readButton()->click();
        EXPECT_EQ(contentOf(target), earlier);
        const QString kept = dir.filePath(QString::fromLatin1(c.kept));
        EXPECT_EQ(reader->procedure().lastFilePath(), kept);
        EXPECT_FALSE(reader->procedure().lastComplete());
        EXPECT_GT(contentOf(kept).size(), 81);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].contains(QString::fromLatin1(c.message)))
            << prompts.messages()[0].toStdString();
        EXPECT_TRUE(prompts.messages()[0].endsWith(
            QStringLiteral("%1 holds an earlier file and was not replaced by this incomplete "
                           "download; the download is in %2.")
                .arg(target, kept)))
            << prompts.messages()[0].toStdString();
        if (c.ending == Ending::Lost) {
            logger.plugIn();
            deviceLink.open(QStringLiteral("sim:logger"));
        }
        // An aborted logger sends the rest of its memory all the same.
        pump.wait(5000);
        std::vector<std::uint8_t> rest(100'000);
        while (link.read(rest) > 0) {
        }
    }

    // A whole download does replace it: that is what -o asks for.
    prompts.clear();
    const auto memory = pattern(3000);
    logger.setMemory(memory);
    useTarget(target);
    reader->readButton()->click();
    EXPECT_TRUE(prompts.messages().isEmpty())
        << prompts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reader->procedure().lastFilePath(), target);
    EXPECT_EQ(contentOf(target).mid(81), bytesOf(memory, memory.size()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

// After an Abort the logger goes on sending the rest of its memory, and no
// command stops it. The dialog waits for it, says so and how long it takes,
// and the next command then finds a quiet logger.
TEST_F(ReadDataFixture, AnAbortWaitsForTheRestOfTheDumpThenTheLoggerAnswersAgain)
{
    logger.setMemory(pattern(30'000)); // 5.2 s at the line rate
    std::int64_t abortedAtMs = 0;
    pump.at(pump.nowMs() + 1500, [&] {
        abortedAtMs = pump.nowMs();
        reader->abortButton()->click();
    });
    QString waitText;
    QString waitCaption;
    bool exitDuringWait = true;
    std::function<void()> look = [&] {
        if (waitText.isEmpty() && reader->abortButton()->text() != QStringLiteral("Abort")) {
            waitText = reader->progressText()->text();
            waitCaption = reader->abortButton()->text();
            exitDuringWait = reader->exitButton()->isEnabled();
        }
        if (reader->readButton()->isEnabled() && abortedAtMs > 0)
            return;
        pump.after(10, look);
    };
    pump.after(10, look);
    reader->readButton()->click();
    const auto& procedure = reader->procedure();
    const std::uint64_t rest = 30'000 - procedure.lastBytesRead();
    EXPECT_GT(rest, 15'000u);
    EXPECT_EQ(waitCaption, QStringLiteral("Stop Waiting"));
    EXPECT_FALSE(exitDuringWait);
    EXPECT_TRUE(waitText.startsWith(
        QStringLiteral("After the Abort the logger goes on sending the rest of its memory: ")))
        << waitText.toStdString();
    EXPECT_TRUE(waitText.contains(QStringLiteral(" s at 57600 baud."))) << waitText.toStdString();
    EXPECT_FALSE(waitText.contains(QStringLiteral("off and on")));
    // It ended with the stream, not before.
    EXPECT_GE(pump.nowMs() - abortedAtMs, static_cast<std::int64_t>(rest * 1000 / 5760));
    EXPECT_LT(pump.nowMs() - abortedAtMs, static_cast<std::int64_t>(rest * 1000 / 5760) + 1000);
    EXPECT_EQ(procedure.lastRestOfDump(), 0u);
    EXPECT_EQ(reader->abortButton()->text(), QStringLiteral("Abort"));
    EXPECT_FALSE(reader->abortButton()->isEnabled());
    EXPECT_TRUE(reader->exitButton()->isEnabled());
    EXPECT_TRUE(reader->progressText()->text().contains(QStringLiteral(" of 30000 bytes")))
        << reader->progressText()->text().toStdString();

    // The next command: a quiet line and a logger that answers at once.
    const std::int64_t before = pump.nowMs();
    Exchange exchange(link, pump, prompts);
    prompts.clear();
    EXPECT_EQ(exchange.identify(DeviceKind::Logger), IdentifyResult::Identified);
    EXPECT_LT(pump.nowMs() - before, 300);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

TEST_F(ReadDataFixture, ALongRestOfTheDumpSaysThatSwitchingOffEndsItAndAbortStopsTheWait)
{
    logger.setMemory(std::vector<std::uint8_t>(2'000'000, 0x5A)); // almost 6 minutes
    pump.at(pump.nowMs() + 1000, [this] { reader->abortButton()->click(); });
    QString waitText;
    std::int64_t stoppedAtMs = 0;
    std::function<void()> look = [&] {
        if (reader->abortButton()->text() == QStringLiteral("Stop Waiting")) {
            waitText = reader->progressText()->text();
            pump.after(3000, [&] {
                stoppedAtMs = pump.nowMs();
                reader->abortButton()->click();
            });
            return;
        }
        pump.after(10, look);
    };
    pump.after(10, look);
    reader->readButton()->click();
    EXPECT_TRUE(waitText.contains(QStringLiteral("That is more than a few minutes: switching the "
                                                 "logger off and on ends it at once.")))
        << waitText.toStdString();
    EXPECT_TRUE(waitText.contains(QStringLiteral(" min "))) << waitText.toStdString();
    // The second press ends the wait at once, and says what goes on.
    EXPECT_LT(pump.nowMs() - stoppedAtMs, 200);
    const auto& procedure = reader->procedure();
    EXPECT_GT(procedure.lastRestOfDump(), 1'900'000u - 6000u * 5u);
    EXPECT_TRUE(reader->progressText()->text().startsWith(
        QStringLiteral("The logger is still sending the rest of its memory for about ")))
        << reader->progressText()->text().toStdString();
    EXPECT_TRUE(reader->readButton()->isEnabled());

    // A command meanwhile is told that the logger is busy sending, not that
    // it is another device.
    prompts.clear();
    Exchange exchange(link, pump, prompts);
    EXPECT_EQ(exchange.identify(DeviceKind::Logger), IdentifyResult::StillSending);
    EXPECT_EQ(prompts.messages(), QStringList{Exchange::stillSendingMessage()});
}
