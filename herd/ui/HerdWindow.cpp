#include "herd/ui/HerdWindow.h"

#include "herd/HerdOverview.h"
#include "herd/render/HeatMapRenderer.h"
#include "herd/render/HerdTableModel.h"
#include "herd/ui/HeatMapView.h"
#include "herd/ui/HerdWorklist.h"
#include "link/UserPrompts.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The colour scale under the map.
class HeatMapLegend final : public QWidget {
public:
    explicit HeatMapLegend(QWidget* parent) : QWidget(parent)
    {
        setMinimumHeight(HeatMapRenderer::legendHeight(font()));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        HeatMapRenderer::drawLegend(painter, rect(), font());
    }
};

std::int64_t dayOf(const QDate& date)
{
    return QDate(1970, 1, 1).daysTo(date);
}

QDate dateOf(std::int64_t day)
{
    return QDate(1970, 1, 1).addDays(day);
}

} // namespace

HerdWindow::HerdWindow(HerdWindowServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_services(std::move(services))
{
    setObjectName(QStringLiteral("HerdWindow"));
    setWindowTitle(tr("Herd - Harvane"));

    auto* central = new QWidget(this);
    m_storeName = new QLabel(central);
    m_storeName->setObjectName(QStringLiteral("HerdStoreName"));
    m_storeName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_from = new QDateEdit(central);
    m_to = new QDateEdit(central);
    m_from->setObjectName(QStringLiteral("HerdFrom"));
    m_to->setObjectName(QStringLiteral("HerdTo"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto* show = new QPushButton(tr("Show"), central);
    show->setObjectName(QStringLiteral("HerdShowDays"));
    auto* latest = new QPushButton(tr("Latest %1 days").arg(DefaultDays), central);
    latest->setObjectName(QStringLiteral("HerdLatestDays"));
    auto* refresh = new QPushButton(tr("Reload"), central);
    refresh->setObjectName(QStringLiteral("HerdReload"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Days from:"), central));
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(tr("to:"), central));
    bar->addWidget(m_to);
    bar->addWidget(show);
    bar->addWidget(latest);
    bar->addSpacing(16);
    bar->addWidget(refresh);
    bar->addStretch();
    bar->addWidget(m_storeName);

    m_model = new HerdTableModel(this);
    m_model->setEditor([this](const QString& animal, HerdTableModel::Column column,
                              const QString& text,
                              QString* error) { return saveEdit(animal, column, text, error); });
    connect(m_model, &HerdTableModel::editFailed, this, [this](const QString& message) {
        m_services.prompts.showMessage(tr("The change was not saved: %1").arg(message));
    });
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(m_model);
    m_table = new QTableView(central);
    m_table->setObjectName(QStringLiteral("HerdAnimalsTable"));
    m_table->setModel(sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAlternatingRowColors(true);

    m_heatMap = new HeatMapView(central);
    m_heatMap->setObjectName(QStringLiteral("HerdHeatMap"));
    m_heatMap->setMinimumHeight(160);
    connect(m_heatMap, &HeatMapView::cellClicked, this, &HerdWindow::timelineRequested);
    auto* legend = new HeatMapLegend(central);
    legend->setObjectName(QStringLiteral("HerdHeatMapLegend"));
    m_summary = new QLabel(central);
    m_summary->setObjectName(QStringLiteral("HerdSummary"));

    auto* mapPage = new QWidget(central);
    auto* mapLayout = new QVBoxLayout(mapPage);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addWidget(m_heatMap, 1);
    mapLayout->addWidget(legend);

    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("HerdSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_table);
    splitter->addWidget(mapPage);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);

    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("HerdTabs"));
    m_tabs->addTab(splitter, tr("Animals and temperatures"));
    m_worklist = new HerdWorklist(nullptr, m_tabs);
    m_worklist->setObjectName(QStringLiteral("HerdWorklist"));
    m_tabs->addTab(m_worklist, tr("Worklist"));
    connect(m_worklist, &HerdWorklist::showOnTimeline, this, &HerdWindow::alertRequested);

    auto* layout = new QVBoxLayout(central);
    layout->addLayout(bar);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_summary);
    setCentralWidget(central);
    resize(1100, 720);

    connect(show, &QPushButton::clicked, this,
            [this] { showDays(dayOf(m_from->date()), dayOf(m_to->date())); });
    connect(latest, &QPushButton::clicked, this, [this] { reload(true); });
    connect(refresh, &QPushButton::clicked, this, [this] { reload(false); });
    connect(m_table, &QTableView::doubleClicked, this, [this, sorted](const QModelIndex& index) {
        // The editable columns edit; the others open the timeline.
        if (!index.isValid() || (sorted->flags(index) & Qt::ItemIsEditable))
            return;
        const AnimalRow& animal =
            m_model->animals()[static_cast<std::size_t>(sorted->mapToSource(index).row())];
        if (!m_overview || !animal.dataUntilUtc)
            return;
        HerdStore::Opened opened = m_services.openStore();
        if (opened.store)
            Q_EMIT timelineRequested(animal.id,
                                     opened.store->zone().localDay(*animal.dataUntilUtc));
    });
}

HerdWindow::~HerdWindow()
{
    // The store closes before the worklist goes with the window's children.
    m_worklist->setStore(nullptr);
}

bool HerdWindow::saveEdit(const QString& animal, int column, const QString& text, QString* error)
{
    HerdStore::Opened opened = m_services.openStore();
    if (!opened.store) {
        *error = opened.error;
        return false;
    }
    HerdStore& store = *opened.store;
    switch (column) {
    case HerdTableModel::Name:
        return store.renameAnimal(animal, text, error);
    case HerdTableModel::EarTag:
        return store.setEarTag(animal, text, error);
    case HerdTableModel::Notes:
        return store.setNotes(animal, text, error);
    default:
        return false;
    }
}

bool HerdWindow::reload(bool resetSpan)
{
    if (resetSpan || !m_overview)
        return showDays(INT64_MIN, INT64_MIN);
    return showDays(m_overview->firstDay, m_overview->firstDay + m_overview->dayCount - 1);
}

bool HerdWindow::showDays(std::int64_t fromDay, std::int64_t toDay)
{
    HerdStore::Opened opened = m_services.openStore();
    if (!opened.store) {
        m_services.prompts.showMessage(opened.error);
        return false;
    }
    HerdStore& store = *opened.store;
    m_storeName->setText(tr("Store: %1").arg(store.displayName()));
    if (fromDay == INT64_MIN) {
        const auto [first, last] = HerdOverview::defaultSpan(
            store.animals(), store, m_services.nowUtc ? m_services.nowUtc() : 0, DefaultDays);
        fromDay = first;
        toDay = last;
    }
    if (toDay < fromDay)
        std::swap(fromDay, toDay);
    // A span of up to ten years is drawn; more is no map anyone reads.
    toDay = std::min(toDay, fromDay + 3660);
    QString error;
    auto overview =
        std::make_shared<HerdOverview>(HerdOverview::read(store, fromDay, toDay, &error));
    if (!error.isEmpty()) {
        m_services.prompts.showMessage(error);
        return false;
    }
    m_model->setAnimals(overview->animals, store.zone());
    m_table->resizeColumnsToContents();
    m_overview = std::move(overview);
    m_heatMap->setOverview(m_overview);
    {
        const QSignalBlocker blockFrom(m_from);
        const QSignalBlocker blockTo(m_to);
        m_from->setDate(dateOf(fromDay));
        m_to->setDate(dateOf(toDay));
    }
    std::int64_t fevers = 0;
    for (const AnimalRow& a : m_overview->animals)
        fevers += a.feverEpisodesLast7Days;
    m_summary->setText(tr("%1 animals  ·  %2 days shown  ·  %3 fever episodes in the last 7 days  "
                          "·  click a day in the map to open that animal's timeline")
                           .arg(m_overview->animals.size())
                           .arg(m_overview->dayCount)
                           .arg(fevers));
    // The worklist reads the store it is given while the window lasts: it
    // gets this one, then the one it had is closed.
    m_worklist->setStore(opened.store.get());
    m_worklistStore = std::move(opened.store);
    return true;
}
