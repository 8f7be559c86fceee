// The herd window over a small real store: the animals table, edits saved
// to the store, the heat map's cells, a click that opens the animal's
// timeline in the Data Explorer at that day, and files and folders dropped
// on the main window.

#include "herd/ui/HerdWindow.h"
#include "data/CVelmoraDoc.h"
#include "data/DataFile.h"
#include "data/ExplorerData.h"
#include "data/ui/CDataExplorerWnd.h"
#include "data/ui/ExplorerPlotView.h"
#include "herd/HerdOverview.h"
#include "herd/render/HeatMapRenderer.h"
#include "herd/render/HerdTableModel.h"
#include "herd/ui/HeatMapView.h"
#include "herd/ui/HerdActions.h"
#include "herd/ui/HerdStoreDialog.h"
#include "herd/ui/HerdWorklist.h"
#include "logger/DataFolders.h"
#include "sim/LoggerStreamGenerator.h"
#include "tests/support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A download of `days` days of one logger's session, written as a data file.
QString writeDownload(const QString& path, int logger, int implant, const QDateTime& start,
                      double days, std::uint32_t seed, double feverAfterDays = -1)
{
    LoggerStreamGenerator generator(start, 20, seed);
    if (feverAfterDays >= 0)
        generator.addFever(start.addSecs(static_cast<qint64>(feverAfterDays * 86400)), 12, 2.0);
    const std::vector<std::uint8_t> memory =
        generator.generate(static_cast<std::size_t>(days * 288 * 17));
    QByteArray header(72, '\0');
    const auto n = static_cast<std::uint32_t>(memory.size());
    for (int i = 0; i < 4; ++i)
        header[20 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    const auto bcd = [](int v) { return static_cast<char>((v / 10) * 16 + v % 10); };
    const int fields[6] = {start.time().second(), start.time().minute(),
                           start.time().hour(),   start.date().day(),
                           start.date().month(),  start.date().year() - 2000};
    for (int i = 0; i < 6; ++i) {
        header[53 + i] = bcd(fields[i]);
        header[25 + i] = bcd(fields[i]);
    }
    header[5] = 3;
    header[46] = static_cast<char>(implant);
    header[47] = static_cast<char>(logger);
    header[48] = 20;
    header.append(reinterpret_cast<const char*>(memory.data()),
                  static_cast<qsizetype>(memory.size()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(DataFile::save(path, DataDocument(header)));
    return path;
}

const QDateTime Start(QDate(2024, 5, 6), QTime(6, 0));

} // namespace

struct HerdWindowFixture : ::testing::Test {
    QTemporaryDir root;
    DataFolders folders{root.path()};
    ScriptedPrompts prompts;
    QMainWindow main;
    CVelmoraDoc document{[] { return nullptr; }};
    QPrinter printer;
    CDataExplorerWnd* explorer = nullptr;
    std::unique_ptr<HerdActions> herd;

    HerdWindowFixture()
    {
        qputenv(StoreLocation::EnvironmentVariable, QByteArray());
        herd = std::make_unique<HerdActions>(HerdHost{
            main, prompts, folders,
            [this] {
                if (explorer == nullptr)
                    explorer = new CDataExplorerWnd(
                        document,
                        DataExplorerServices{
                            printer, prompts,
                            [] { return CivilTime::fromFields(2024, 6, 1, 0, 0, 0); }},
                        &main);
                return explorer;
            },
            [] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch(); }});
    }
    QString files() const { return root.filePath(QStringLiteral("files")); }
    // Two cows, one of them with a fever on its third day.
    void importHerd()
    {
        writeDownload(files() + QStringLiteral("/a.bin"), 12, 7, Start, 6, 1, 2.2);
        writeDownload(files() + QStringLiteral("/sub/b.bin"), 13, 8, Start, 4, 2);
        const QString summary = herd->importPaths({files()});
        ASSERT_TRUE(summary.startsWith(QStringLiteral("Imported 2 of 2 files into the herd:")))
            << summary.toStdString();
    }
    HerdStore::Opened store() const { return herd->openStore(); }
};

TEST_F(HerdWindowFixture, TheTableShowsEachAnimalWithItsLoggerAndTemperatures)
{
    importHerd();
    HerdWindow* window = herd->showHerdWindow();
    QAbstractItemModel* table = window->table()->model();
    ASSERT_EQ(table->rowCount(), 2);
    const auto cell = [&](int row, int column) {
        return table->index(row, column).data().toString();
    };
    EXPECT_EQ(cell(0, HerdTableModel::Name), QStringLiteral("Implant 7 / Logger 12"));
    EXPECT_EQ(cell(0, HerdTableModel::Logger), QStringLiteral("12"));
    EXPECT_EQ(cell(0, HerdTableModel::Implant), QStringLiteral("7"));
    EXPECT_EQ(cell(1, HerdTableModel::Name), QStringLiteral("Implant 8 / Logger 13"));
    // Six days of data, the last one begun; the latest temperature a cow's.
    EXPECT_GE(cell(0, HerdTableModel::DaysCovered).toInt(), 6);
    EXPECT_GE(cell(1, HerdTableModel::DaysCovered).toInt(), 4);
    const double latest = cell(0, HerdTableModel::LatestBodyTemp).toDouble();
    EXPECT_GT(latest, 37.0);
    EXPECT_LT(latest, 41.5);
    EXPECT_TRUE(cell(0, HerdTableModel::DataUntil).startsWith(QStringLiteral("2024-05-12")))
        << cell(0, HerdTableModel::DataUntil).toStdString();
    EXPECT_EQ(table->headerData(HerdTableModel::FeverEpisodes, Qt::Horizontal).toString(),
              QStringLiteral("Fevers (7 days)"));

    // The map: both cows, the days up to the newest data, the fever's day
    // hotter than the first day.
    const HerdOverview* overview = window->heatMap()->overview();
    ASSERT_NE(overview, nullptr);
    ASSERT_EQ(overview->animals.size(), 2U);
    const std::int64_t firstDay = QDate(1970, 1, 1).daysTo(Start.date());
    // From the first data to the newest: no empty days before.
    EXPECT_EQ(overview->firstDay, firstDay);
    EXPECT_EQ(overview->firstDay + overview->dayCount - 1, firstDay + 6);
    EXPECT_GT(overview->cell(0, firstDay + 2), overview->cell(0, firstDay + 1));
    EXPECT_GE(overview->cell(0, firstDay + 2), static_cast<std::int16_t>(39.5 * 256));
    // After the second cow's data: grey.
    EXPECT_EQ(overview->cell(1, firstDay + 6), HerdOverview::Gap);
    EXPECT_EQ(HeatMapRenderer::colour(HerdOverview::Gap), HeatMapRenderer::gapColour());
}

TEST_F(HerdWindowFixture, NameEarTagAndNotesAreSavedAndARefusedEditSaysSo)
{
    importHerd();
    HerdWindow* window = herd->showHerdWindow();
    QAbstractItemModel* table = window->table()->model();
    ASSERT_TRUE(table->setData(table->index(0, HerdTableModel::Name), QStringLiteral("Berta")));
    ASSERT_TRUE(table->setData(table->index(0, HerdTableModel::EarTag), QStringLiteral("DE 1234")));
    ASSERT_TRUE(
        table->setData(table->index(0, HerdTableModel::Notes), QStringLiteral("lame left")));
    {
        HerdStore::Opened opened = store();
        ASSERT_TRUE(opened.store);
        const auto berta = opened.store->animal(QStringLiteral("Berta"));
        ASSERT_TRUE(berta.has_value());
        EXPECT_EQ(berta->earTag, QStringLiteral("DE 1234"));
        EXPECT_EQ(berta->notes, QStringLiteral("lame left"));
    }
    EXPECT_TRUE(prompts.messages().size() == 1); // the import's summary only
    // A name another animal has is refused by the store: the table keeps
    // the old one and the user is told.
    const QModelIndex second = table->index(1, HerdTableModel::Name);
    EXPECT_FALSE(table->setData(second, QStringLiteral("Berta")));
    EXPECT_EQ(second.data().toString(), QStringLiteral("Implant 8 / Logger 13"));
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.messages().last().startsWith(QStringLiteral("The change was not saved:")))
        << prompts.messages().last().toStdString();
}

TEST_F(HerdWindowFixture, AClickOnACellOpensThatAnimalsTimelineAtThatDay)
{
    importHerd();
    HerdWindow* window = herd->showHerdWindow();
    window->resize(1000, 700);
    QTest::qWait(1);
    HeatMapView* map = window->heatMap();
    const HerdOverview* overview = map->overview();
    ASSERT_NE(overview, nullptr);
    const std::int64_t day = QDate(1970, 1, 1).daysTo(Start.date()) + 2;
    const auto point = map->cellCentre(0, day);
    ASSERT_TRUE(point.has_value());
    QSignalSpy asked(window, &HerdWindow::timelineRequested);
    QTest::mouseClick(map->viewport(), Qt::LeftButton, {}, *point);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toLongLong(), overview->animals[0].id);
    EXPECT_EQ(asked[0][1].toLongLong(), day);

    ASSERT_NE(explorer, nullptr);
    EXPECT_TRUE(explorer->showsTimeline());
    EXPECT_TRUE(explorer->windowTitle().startsWith(QStringLiteral("Implant 7 / Logger 12")))
        << explorer->windowTitle().toStdString();
    const std::int64_t dayStart =
        QDateTime(Start.date().addDays(2), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    EXPECT_LE(explorer->plot()->from(), dayStart);
    EXPECT_GE(explorer->plot()->to(), dayStart + 86399);
    EXPECT_LE(explorer->plot()->to() - explorer->plot()->from(), 3 * 86400);
    // The whole download is there: six days of records at five minutes.
    EXPECT_GT(explorer->data()->index().completeRecords(), 6U * 280U);

    // A file opened from the File menu shows as before.
    document.installDownload(
        DataFile::load(files() + QStringLiteral("/sub/b.bin")).document.value(),
        files() + QStringLiteral("/sub/b.bin"));
    explorer->show();
    EXPECT_FALSE(explorer->showsTimeline());
    EXPECT_EQ(explorer->data()->index().loggerId(), 13);
}

TEST_F(HerdWindowFixture, FilesAndFoldersDroppedOnTheWindowAreImported)
{
    writeDownload(files() + QStringLiteral("/one.bin"), 21, 9, Start, 2, 4);
    writeDownload(files() + QStringLiteral("/folder/two.bin"), 22, 10, Start, 2, 5);
    QFile junk(files() + QStringLiteral("/folder/junk.bin"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a data file");
    junk.close();
    herd->acceptDrops(&main);
    EXPECT_TRUE(main.acceptDrops());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(files() + QStringLiteral("/one.bin")),
                  QUrl::fromLocalFile(files() + QStringLiteral("/folder"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&main, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&main, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(prompts.messages().size(), 1);
    const QString summary = prompts.messages().front();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Imported 2 of 3 files into the herd:")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Refused (1):"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("junk.bin: "))) << summary.toStdString();
    HerdStore::Opened opened = store();
    ASSERT_TRUE(opened.store);
    EXPECT_EQ(opened.store->animals().size(), 2U);

    // Dropped again: already in the herd.
    QDragEnterEvent enterAgain(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&main, &enterAgain);
    QDropEvent again(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&main, &again);
    EXPECT_TRUE(
        prompts.messages().last().contains(QStringLiteral("2 files were in the herd already.")))
        << prompts.messages().last().toStdString();
}

TEST_F(HerdWindowFixture, TheBaseStationDialogOffersTheAnimals)
{
    importHerd();
    const auto animals = herd->knownAnimals()();
    ASSERT_EQ(animals.size(), 2U);
    EXPECT_EQ(animals[0].name, QStringLiteral("Implant 7 / Logger 12"));
    EXPECT_EQ(animals[0].implantId, 7);
    EXPECT_EQ(animals[0].loggerId, 12);
    KnownLoggerBox box(folders);
    box.setKnownAnimals(herd->knownAnimals());
    ASSERT_GE(box.count(), 4);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Animals in the herd"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("Implant 7 / Logger 12: implant 7, logger 12"));
    QSignalSpy chosen(&box, &KnownLoggerBox::implantChosen);
    Q_EMIT box.activated(2);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 8);
}

TEST_F(HerdWindowFixture, TheStoreDialogTriesAStoreBeforeItKeepsIt)
{
    HerdStoreDialog dialog(herd->settings(), prompts);
    EXPECT_TRUE(dialog.currentLabel()->text().endsWith(
        QDir::toNativeSeparators(QStringLiteral("Herd/herd.sqlite"))))
        << dialog.currentLabel()->text().toStdString();
    // A store that cannot be made is not kept.
    QFile blocker(root.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialog.urlEdit()->setText(blocker.fileName() + QStringLiteral("/herd.sqlite"));
    EXPECT_FALSE(dialog.apply());
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().front().startsWith(QStringLiteral("The herd store ")))
        << prompts.messages().front().toStdString();
    EXPECT_TRUE(herd->settings().storeUrl().isEmpty());
    // One that opens is kept, and downloads and the window use it.
    const QString other = root.filePath(QStringLiteral("elsewhere/herd.sqlite"));
    dialog.urlEdit()->setText(other);
    dialog.importBox()->setChecked(false);
    EXPECT_TRUE(dialog.apply());
    EXPECT_EQ(herd->settings().storeUrl(), other);
    EXPECT_FALSE(herd->settings().importDownloads());
    EXPECT_EQ(herd->downloadArchive(), nullptr);
    HerdStore::Opened opened = store();
    ASSERT_TRUE(opened.store);
    EXPECT_EQ(opened.store->displayName().contains(QStringLiteral("elsewhere")), true)
        << opened.store->displayName().toStdString();
    // A server's password is never shown.
    EXPECT_EQ(HerdSettings::shownUrl(QStringLiteral("postgresql://vet:secret@farm.example/herd")),
              QStringLiteral("postgresql://vet@farm.example/herd"));
}

// The worklist sits beside the animals in the herd window; an alert shown
// on the timeline opens the animal's timeline over the alert's span with the
// rule's threshold (and baseline, where the rule has one) drawn over the
// curve it compares.
TEST_F(HerdWindowFixture, AnAlertOfTheWorklistIsShownOnTheTimelineWithItsRule)
{
    importHerd();
    HerdWindow* window = herd->showHerdWindow();
    window->resize(1000, 700);
    HerdWorklist* worklist = window->worklist();
    ASSERT_NE(worklist, nullptr);
    EXPECT_GE(window->tabs()->indexOf(worklist), 0);
    const AlertWorklist& model = worklist->model();
    ASSERT_GT(model.rowCount(), 0);
    std::optional<AlertRow> fixed;
    for (const AlertRow& row : store().store->alerts())
        if (row.kind == AlertKind::FeverFixed)
            fixed = row;
    ASSERT_TRUE(fixed.has_value()) << "the fever of cow a raises the fixed rule";
    worklist->selectAlert(fixed->id);
    ASSERT_EQ(worklist->selectedAlert(), fixed->id);
    window->tabs()->setCurrentWidget(worklist);
    auto* show = worklist->findChild<QPushButton*>(QStringLiteral("WorklistShow"));
    ASSERT_NE(show, nullptr);
    show->click();

    ASSERT_NE(explorer, nullptr);
    EXPECT_TRUE(explorer->showsTimeline());
    const auto& rule = explorer->plot()->options().rule;
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->quantity, PlotQuantity::Body);
    const std::int64_t offset = rule->alertFrom - fixed->startUtc;
    EXPECT_EQ(rule->alertTo - rule->alertFrom, fixed->endUtc - fixed->startUtc);
    EXPECT_LE(explorer->plot()->from(), rule->alertFrom);
    EXPECT_GE(explorer->plot()->to(), rule->alertTo);
    ASSERT_FALSE(rule->threshold.empty());
    bool limitDrawn = false;
    for (double t : rule->threshold)
        limitDrawn = limitDrawn || std::abs(t - 39.5) < 1e-9;
    EXPECT_TRUE(limitDrawn);
    EXPECT_EQ(std::abs(offset) % 900, 0) << "local time is UTC moved by whole quarter hours";

    // Drawn: the threshold's colour is in the picture, and goes with the rule.
    explorer->resize(1200, 800);
    explorer->show();
    const auto redPixels = [&] {
        const QImage image = explorer->plot()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 170 && c.green() < 70 && c.blue() < 70;
            }
        return n;
    };
    const int withRule = redPixels();
    auto options = explorer->plot()->options();
    options.rule.reset();
    explorer->plot()->setOptions(options);
    EXPECT_GT(withRule, redPixels() + 50);
}
