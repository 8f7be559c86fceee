#include "herd/ui/HerdActions.h"

#include "data/CivilTime.h"
#include "data/ExplorerData.h"
#include "data/ui/CDataExplorerWnd.h"
#include "data/ui/ExplorerPlotView.h"
#include "herd/HerdArchive.h"
#include "herd/HerdFiles.h"
#include "herd/render/HeatMapRenderer.h"
#include "herd/ui/HerdStoreDialog.h"
#include "herd/ui/HerdWindow.h"
#include "link/UserPrompts.h"
#include "logger/DataFolders.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>

HerdActions::HerdActions(HerdHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_settings(m_host.folders.root())
{
    m_herd = new QAction(HeatMapRenderer::icon(), tr("&Herd"), this);
    m_herd->setObjectName(QStringLiteral("ViewHerd"));
    m_herd->setIconText(tr("Herd"));
    m_herd->setToolTip(tr("Herd: every animal, its downloads and a heat map of its temperatures"));
    m_herd->setStatusTip(tr("Show the animals of the herd, their downloads and a heat map of "
                            "their daily highest body temperature"));
    connect(m_herd, &QAction::triggered, this, [this] { showHerdWindow(); });

    m_import = new QAction(tr("&Import into Herd..."), this);
    m_import->setObjectName(QStringLiteral("ImportIntoHerd"));
    m_import->setStatusTip(
        tr("Store data files (or every data file in a folder) in the herd, by animal"));
    connect(m_import, &QAction::triggered, this, &HerdActions::importChosen);

    m_store = new QAction(tr("&Store..."), this);
    m_store->setObjectName(QStringLiteral("HerdStore"));
    m_store->setStatusTip(tr("Show or change where the herd is stored"));
    connect(m_store, &QAction::triggered, this, &HerdActions::chooseStore);
}

HerdActions::~HerdActions() = default;

void HerdActions::addToMenus(QMenuBar* bar, QMenu* file, QMenu* view, QMenu* before)
{
    if (file != nullptr) {
        // After Open and its kin, before printing.
        const QList<QAction*> entries = file->actions();
        QAction* firstSeparator = nullptr;
        for (QAction* entry : entries)
            if (entry->isSeparator()) {
                firstSeparator = entry;
                break;
            }
        file->insertAction(firstSeparator, m_import);
    }
    if (view != nullptr)
        view->addAction(m_herd);
    if (bar != nullptr) {
        auto* menu = new QMenu(tr("He&rd"), bar);
        menu->setObjectName(QStringLiteral("HerdMenu"));
        menu->addAction(m_herd);
        menu->addAction(m_import);
        menu->addSeparator();
        menu->addAction(m_store);
        bar->insertMenu(before != nullptr ? before->menuAction() : nullptr, menu);
    }
}

void HerdActions::addToToolBar(QToolBar* toolbar)
{
    toolbar->addAction(m_herd);
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(m_herd))) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setObjectName(QStringLiteral("HerdToolButton"));
    }
}

void HerdActions::acceptDrops(QWidget* target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool HerdActions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drag->mimeData();
        bool local = mime != nullptr && mime->hasUrls();
        if (local)
            for (const QUrl& url : mime->urls())
                local = local && url.isLocalFile();
        if (local) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList paths;
        if (const QMimeData* mime = drop->mimeData(); mime != nullptr)
            for (const QUrl& url : mime->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
        if (!paths.isEmpty()) {
            drop->acceptProposedAction();
            importPaths(paths);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

HerdStore::Opened HerdActions::openStore() const
{
    QString error;
    const auto location = m_settings.location({}, &error);
    if (!location)
        return {nullptr, error};
    return HerdStore::open(*location);
}

std::shared_ptr<DownloadArchive> HerdActions::downloadArchive() const
{
    if (!m_settings.importDownloads())
        return nullptr;
    QString error;
    auto location = m_settings.location({}, &error);
    return std::make_shared<HerdArchive>(std::move(location), error);
}

EraseProcedure::NotStoredBytes HerdActions::notStoredBytes() const
{
    if (!m_settings.importDownloads())
        return {};
    QString error;
    const auto location = m_settings.location({}, &error);
    if (!location)
        return {};
    return [where = *location](const QByteArray& status) {
        return HerdArchive::bytesNotStored(where, status);
    };
}

std::function<std::vector<KnownAnimal>()> HerdActions::knownAnimals() const
{
    return [this] {
        std::vector<KnownAnimal> known;
        HerdStore::Opened opened = openStore();
        if (!opened.store)
            return known;
        for (const AnimalRow& animal : opened.store->animals())
            if (const DeploymentRow* d = animal.currentDeployment())
                known.push_back({animal.name, d->implantId, d->loggerId});
        return known;
    };
}

HerdWindow* HerdActions::showHerdWindow()
{
    if (m_window.isNull()) {
        HerdWindowServices services{m_host.prompts, [this] { return openStore(); }, m_host.nowUtc};
        m_window = new HerdWindow(std::move(services), &m_host.window);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_window, &HerdWindow::timelineRequested, this,
                [this](std::int64_t animal, std::int64_t day) { openTimeline(animal, day); });
        connect(m_window, &HerdWindow::alertRequested, this,
                [this](const AlertTimelineRequest& request) { showAlert(request); });
        m_window->reload(true);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}

void HerdActions::importChosen()
{
    QStringList paths;
    if (m_host.choosePaths) {
        paths = m_host.choosePaths();
    } else {
        QFileDialog dialog(&m_host.window, tr("Import into Herd: data files, or a folder"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(tr("Data files (*.bin);;All files (*)"));
        dialog.setDirectory(m_host.folders.root());
        // Folders may be chosen as well as files: every data file in them is read.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        connect(&dialog, &QFileDialog::currentChanged, &dialog, [&dialog](const QString& path) {
            dialog.setFileMode(QFileInfo(path).isDir() ? QFileDialog::Directory
                                                       : QFileDialog::ExistingFiles);
        });
        if (dialog.exec() == QDialog::Accepted)
            paths = dialog.selectedFiles();
    }
    if (!paths.isEmpty())
        importPaths(paths);
}

QString HerdActions::importPaths(const QStringList& paths)
{
    QStringList missing;
    const QStringList files = HerdFiles::dataFiles(paths, &missing);
    HerdStore::Opened opened = openStore();
    if (!opened.store) {
        const QString text = tr("Nothing was imported: %1").arg(opened.error);
        m_host.prompts.showMessage(text);
        return text;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::size_t imported = 0;
    std::size_t already = 0;
    std::size_t newRecords = 0;
    std::size_t oldRecords = 0;
    QStringList refused;
    QStringList animals;
    for (const QString& path : missing)
        refused << tr("%1: there is no such file or folder.").arg(QDir::toNativeSeparators(path));
    for (const QString& path : files) {
        ImportOptions options;
        options.source = HerdFiles::guessSource(path);
        const ImportResult result = opened.store->importFile(path, options);
        switch (result.outcome) {
        case ImportResult::Outcome::Imported:
            ++imported;
            newRecords += result.newRecords;
            oldRecords += result.alreadyStored();
            animals << result.animalsCreated;
            break;
        case ImportResult::Outcome::AlreadyStored:
            ++already;
            break;
        case ImportResult::Outcome::Refused:
        case ImportResult::Outcome::Failed:
            refused << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), result.message);
            break;
        }
    }
    QApplication::restoreOverrideCursor();
    QString text = files.isEmpty() && missing.isEmpty()
                       ? tr("No data files (*.bin) were found there.")
                       : tr("Imported %1 of %2 files into the herd: %3 new records, %4 already "
                            "stored.")
                             .arg(imported)
                             .arg(files.size())
                             .arg(newRecords)
                             .arg(oldRecords);
    if (already > 0)
        text += QLatin1Char('\n') + tr("%1 files were in the herd already.").arg(already);
    if (!animals.isEmpty())
        text += QLatin1Char('\n') + tr("New animals: %1.").arg(animals.join(QStringLiteral(", ")));
    if (!refused.isEmpty())
        text += QLatin1Char('\n') + tr("Refused (%1):").arg(refused.size()) + QLatin1Char('\n') +
                refused.join(QLatin1Char('\n'));
    m_host.prompts.showMessage(text);
    if (!m_window.isNull())
        m_window->reload(false);
    return text;
}

bool HerdActions::openTimeline(std::int64_t animalId, std::int64_t day)
{
    return showAnimal(animalId, day, nullptr);
}

bool HerdActions::showAlert(const AlertTimelineRequest& request)
{
    return showAnimal(request.animalId, std::nullopt, &request);
}

bool HerdActions::showAnimal(std::int64_t animalId, std::optional<std::int64_t> day,
                             const AlertTimelineRequest* alert)
{
    HerdStore::Opened opened = openStore();
    if (!opened.store) {
        m_host.prompts.showMessage(opened.error);
        return false;
    }
    HerdStore& store = *opened.store;
    std::optional<HerdTimeline> timeline = store.timeline(animalId);
    if (!timeline) {
        m_host.prompts.showMessage(store.lastError().isEmpty()
                                       ? tr("That animal is no longer in the herd.")
                                       : store.lastError());
        return false;
    }
    const HerdZone& zone = store.zone();
    const auto local = [&zone](std::int64_t utc) { return utc + zone.offsetAt(utc); };
    CDataExplorerWnd::Timeline shown;
    shown.title = tr("%1 (all downloads)").arg(timeline->animal);
    for (const HerdTimeline::Boundary& b : timeline->boundaries) {
        ExplorerPlotRenderer::Marker marker;
        marker.time = local(b.utc);
        marker.sessionStart = b.kind == HerdTimeline::Boundary::Kind::SessionStart;
        marker.label = marker.sessionStart
                           ? tr("session: logger %1, implant %2").arg(b.loggerId).arg(b.implantId)
                           : tr("download");
        shown.markers.push_back(std::move(marker));
    }
    if (alert != nullptr) {
        // The rule over the curve it compares: heat compares activity, the
        // others body temperature.
        ExplorerPlotRenderer::RuleLines rule;
        rule.quantity =
            alert->kind == AlertKind::Heat ? PlotQuantity::Activity : PlotQuantity::Body;
        rule.alertFrom = local(alert->alertStartUtc);
        rule.alertTo = local(alert->alertEndUtc);
        rule.time.reserve(alert->trace.utc.size());
        for (const std::int64_t utc : alert->trace.utc)
            rule.time.push_back(local(utc));
        rule.baseline = alert->trace.baseline;
        rule.threshold = alert->trace.threshold;
        rule.label = alert->rule;
        shown.rule = std::move(rule);
    }
    shown.data = std::make_shared<const ExplorerData>(
        std::move(*timeline).toRecordIndex(HerdTimeline::Clock::LocalTime, zone));
    CDataExplorerWnd* explorer = m_host.showExplorer ? m_host.showExplorer() : nullptr;
    if (explorer == nullptr)
        return false;
    explorer->showTimeline(std::move(shown));
    if (alert != nullptr) {
        explorer->goToDate(local(alert->alertStartUtc));
        explorer->plot()->setRange(local(alert->fromUtc), local(alert->toUtc));
        return true;
    }
    // That day, with the day before and after it for context.
    const std::int64_t dayStart = local(zone.dayStart(day.value_or(0)));
    explorer->goToDate(dayStart);
    explorer->plot()->setRange(dayStart - 86400, dayStart + 2 * 86400 - 1);
    return true;
}

void HerdActions::chooseStore()
{
    HerdStoreDialog dialog(m_settings, m_host.prompts, &m_host.window);
    if (dialog.exec() == QDialog::Accepted && !m_window.isNull())
        m_window->reload(true);
}
