// Every download the program makes goes into the herd store as its file is
// written: by cable and through the base station, with the dialogs on the
// simulated devices. A store that fails never costs the download its file.
// And Erase Memory asks first when the store lacks some of the memory.

#include "base/ui/COmbrelRepDownloadDataViaBaseDlg.h"
#include "base/ui/ImplantIdField.h"
#include "data/DataFile.h"
#include "data/ui/COmbrelRepeaterDataReadDlg.h"
#include "herd/HerdArchive.h"
#include "herd/HerdStore.h"
#include "link/CommandCode.h"
#include "logger/EraseProcedure.h"
#include "sim/LoggerStreamGenerator.h"
#include "tests/support/BaseFixture.h"
#include "tests/support/ConfigDialogFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const QDateTime LoggingStart(QDate(2024, 2, 20), QTime(6, 0));

std::vector<std::uint8_t> lifelikeMemory(std::size_t bytes, std::uint32_t seed = 3)
{
    LoggerStreamGenerator generator(LoggingStart, 4, seed);
    std::vector<std::uint8_t> memory = generator.generate(bytes);
    memory.resize(bytes);
    return memory;
}

StoreLocation locationIn(const QString& folder)
{
    return *StoreLocation::parse(
        QStringLiteral("sqlite:") + folder + QStringLiteral("/herd.sqlite"), nullptr);
}

std::int64_t storedRecords(const StoreLocation& location)
{
    HerdStore::Opened opened = HerdStore::open(location);
    if (!opened.store)
        return -1;
    std::int64_t records = 0;
    for (const DownloadRow& d : opened.store->downloads())
        records += d.newRecords;
    return records;
}

} // namespace

struct HerdCableDownload : ConfigDialogFixture {
    QTemporaryDir storeFolder;
    std::unique_ptr<COmbrelRepeaterDataReadDlg> reader;

    HerdCableDownload()
    {
        logger.status()[46] = 7;
        logger.status()[47] = 12;
        logger.setLoggingStart(LoggingStart);
    }
    void read(std::shared_ptr<DownloadArchive> archive)
    {
        ReadDataProcedure::Hooks hooks;
        hooks.archive = std::move(archive);
        reader = std::make_unique<COmbrelRepeaterDataReadDlg>(context(), std::move(hooks));
        reader->readButton()->click();
    }
};

TEST_F(HerdCableDownload, ADownloadIsStoredAsItsFileIsWrittenAndNotTwice)
{
    logger.setMemory(lifelikeMemory(20'000));
    const StoreLocation location = locationIn(storeFolder.path());
    read(std::make_shared<HerdArchive>(location));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    ASSERT_EQ(reader->procedure().lastStored(), std::optional<bool>(true));
    const std::int64_t records = storedRecords(location);
    EXPECT_GT(records, 100);
    EXPECT_TRUE(reader->summaryText()->toPlainText().contains(
        QStringLiteral("Stored in the herd: %1 new records, 0 already stored.").arg(records)))
        << reader->summaryText()->toPlainText().toStdString();
    HerdStore::Opened opened = HerdStore::open(location);
    ASSERT_TRUE(opened.store);
    const auto downloads = opened.store->downloads();
    ASSERT_EQ(downloads.size(), 1U);
    EXPECT_EQ(downloads[0].source, DownloadSource::Cable);
    EXPECT_EQ(downloads[0].path, QFileInfo(reader->procedure().lastFilePath()).absoluteFilePath());
    // The PC's clock at the status read gives the download its clock offset.
    EXPECT_TRUE(downloads[0].clockOffsetSeconds.has_value());

    // The logger has logged on: the next read adds only what is new.
    std::vector<std::uint8_t> more = lifelikeMemory(30'000);
    logger.setMemory(more);
    pump.advance(2000);
    read(std::make_shared<HerdArchive>(location));
    EXPECT_EQ(reader->procedure().lastStored(), std::optional<bool>(true));
    opened = HerdStore::open(location);
    ASSERT_EQ(opened.store->downloads().size(), 2U);
    EXPECT_EQ(opened.store->downloads()[1].records - opened.store->downloads()[1].newRecords,
              records);
}

TEST_F(HerdCableDownload, AStoreThatFailsKeepsTheFileAndSaysSo)
{
    logger.setMemory(lifelikeMemory(8'000));
    // A store whose folder is a file cannot be made.
    QFile blocker(storeFolder.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    read(std::make_shared<HerdArchive>(locationIn(blocker.fileName())));
    const QString path = reader->procedure().lastFilePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(reader->procedure().lastStored(), std::optional<bool>(false));
    // The download is whole in its file.
    const DataFile::Loaded loaded = DataFile::load(path);
    ASSERT_TRUE(loaded.document.has_value()) << loaded.error.toStdString();
    EXPECT_EQ(loaded.document->size(), 72U + 8'000U);
    ASSERT_EQ(prompts.messages().size(), 1);
    const QString message = prompts.messages().front();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The download could not be stored in the herd:")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path) + QStringLiteral(" is safe")))
        << message.toStdString();
}

TEST_F(HerdCableDownload, WithoutAnArchiveNothingIsStored)
{
    logger.setMemory(lifelikeMemory(5'000));
    read(nullptr);
    EXPECT_FALSE(reader->procedure().lastStored().has_value());
    EXPECT_FALSE(QFileInfo::exists(storeFolder.filePath(QStringLiteral("herd.sqlite"))));
}

struct HerdBaseDownload : BaseFixture {
    QTemporaryDir storeFolder;
};

TEST_F(HerdBaseDownload, EachBaseStationDownloadIsStoredAndResumesInTheStore)
{
    fieldLogger().setClockFrozen(true);
    fieldLogger().setLoggingStart(LoggingStart);
    fieldLogger().setMemory(lifelikeMemory(3'000, 5));
    const StoreLocation location = locationIn(storeFolder.path());
    BaseDownloadProcedure::Hooks hooks;
    hooks.archive = std::make_shared<HerdArchive>(location);
    COmbrelRepDownloadDataViaBaseDlg dialog(context(), std::move(hooks));
    dialog.implantField()->setText(QStringLiteral("7"));
    dialog.readButton()->click();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    EXPECT_EQ(dialog.procedure().lastStored(), std::optional<bool>(true));
    const std::int64_t first = storedRecords(location);
    EXPECT_GT(first, 10);
    auto* stored = dialog.findChild<QLabel*>(QStringLiteral("HerdStoreResult"));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->text().startsWith(QStringLiteral("Stored in the herd:")))
        << stored->text().toStdString();

    fieldLogger().setMemory(lifelikeMemory(6'000, 5));
    dialog.readButton()->click();
    EXPECT_EQ(dialog.procedure().lastStored(), std::optional<bool>(true));
    HerdStore::Opened opened = HerdStore::open(location);
    ASSERT_TRUE(opened.store);
    const auto downloads = opened.store->downloads();
    ASSERT_EQ(downloads.size(), 2U);
    EXPECT_EQ(downloads[1].source, DownloadSource::BaseStation);
    EXPECT_EQ(downloads[1].sessionId, downloads[0].sessionId);
    EXPECT_EQ(downloads[1].records - downloads[1].newRecords, first);
}

// Erase Memory with a store that holds part of the logger's memory.
struct HerdEraseWarning : ConfigDialogFixture {
    QTemporaryDir storeFolder;
    StoreLocation location = locationIn(storeFolder.path());
    std::vector<std::uint8_t> memory = lifelikeMemory(20'000);

    HerdEraseWarning()
    {
        logger.status()[46] = 7;
        logger.status()[47] = 12;
        logger.setLoggingStart(LoggingStart);
        logger.setMemory(memory);
    }
    // Stores the first `bytes` of the memory as an earlier download.
    void storePart(std::size_t bytes)
    {
        const auto status = logger.statusAt(pump.nowUs());
        QByteArray data(reinterpret_cast<const char*>(status.data()), 72);
        for (int i = 0; i < 4; ++i)
            data[20 + i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
        data.append(reinterpret_cast<const char*>(memory.data()), static_cast<qsizetype>(bytes));
        HerdArchive archive(location);
        const DataDocument document(data);
        ASSERT_TRUE(archive
                        .archive({document, dataRoot.filePath(QStringLiteral("part.bin")),
                                  DownloadArchive::Source::Cable, std::nullopt})
                        .stored);
    }
    bool erase()
    {
        EraseProcedure procedure(context(), {});
        procedure.setNotStoredBytes([this](const QByteArray& status) {
            return HerdArchive::bytesNotStored(location, status);
        });
        return procedure.erase();
    }
    bool eraseSent() const
    {
        const auto codes = link.codes();
        return std::find(codes.begin(), codes.end(), CommandCode::EraseMemory) != codes.end();
    }
};

TEST_F(HerdEraseWarning, TheBytesNeverDownloadedAreNamedAndNoIsTheDefault)
{
    storePart(7'600);
    prompts.answerYesNo(YesNoAnswer::Yes); // "Are you really sure..."
    prompts.answerYesNo(YesNoAnswer::No);  // the warning
    EXPECT_FALSE(erase());
    const QString warning =
        QStringLiteral("12,400 bytes of this logger's memory have never been downloaded. "
                       "Erase anyway?");
    ASSERT_EQ(prompts.questions().size(), 2);
    EXPECT_EQ(prompts.questions()[1], warning);
    EXPECT_EQ(prompts.defaultNoQuestions(), QStringList{warning});
    EXPECT_FALSE(eraseSent());
    EXPECT_EQ(logger.memory().size(), memory.size());
}

TEST_F(HerdEraseWarning, YesErasesAndAStoreWithEverythingAsksNothingMore)
{
    storePart(5'000);
    prompts.answerYesNo(YesNoAnswer::Yes);
    prompts.answerYesNo(YesNoAnswer::Yes);
    EXPECT_TRUE(erase());
    EXPECT_EQ(prompts.defaultNoQuestions().size(), 1);
    EXPECT_TRUE(eraseSent());

    // All of it stored: only the usual question.
    prompts.clear();
    link.clear();
    logger.setMemory(memory);
    storePart(memory.size());
    prompts.answerYesNo(YesNoAnswer::Yes);
    EXPECT_TRUE(erase());
    EXPECT_EQ(prompts.questions().size(), 1);
    EXPECT_TRUE(prompts.defaultNoQuestions().isEmpty());
}

TEST_F(HerdEraseWarning, ASessionTheStoreNeverSawIsWarnedOfWhole)
{
    // The store exists but knows another logger only.
    {
        HerdStore::Opened opened = HerdStore::open(location);
        ASSERT_TRUE(opened.store);
    }
    const auto status = logger.statusAt(pump.nowUs());
    EXPECT_EQ(HerdArchive::bytesNotStored(
                  location, QByteArray(reinterpret_cast<const char*>(status.data()), 72)),
              std::optional<std::int64_t>(20'000));
    // No store at all: nothing is known, nothing asked.
    EXPECT_FALSE(
        HerdArchive::bytesNotStored(locationIn(dataRoot.filePath(QStringLiteral("none"))),
                                    QByteArray(reinterpret_cast<const char*>(status.data()), 72))
            .has_value());
}
