#include "herd/ui/HerdWorklist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

HerdWorklist::HerdWorklist(HerdStore* store, QWidget* parent)
    : QWidget(parent), m_model(store),
      m_user(qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")))
{
    setObjectName(QStringLiteral("HerdWorklist"));
    m_openOnly = new QCheckBox(tr("Only alerts no one has marked"), this);
    m_openOnly->setObjectName(QStringLiteral("WorklistOpenOnly"));
    m_openOnly->setChecked(m_model.openOnly());

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("WorklistTable"));
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setAccessibleName(tr("Worklist of health alerts"));

    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("WorklistState"));
    for (const AlertState s :
         {AlertState::Checked, AlertState::Treated, AlertState::NoIssue, AlertState::Open})
        m_state->addItem(AlertStates::caption(s), static_cast<int>(s));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("WorklistNote"));
    m_note->setPlaceholderText(tr("Note (what you found, what was given)"));
    m_mark = new QPushButton(tr("&Mark"), this);
    m_mark->setObjectName(QStringLiteral("WorklistMark"));
    m_show = new QPushButton(tr("Show on &timeline"), this);
    m_show->setObjectName(QStringLiteral("WorklistShow"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("WorklistStatus"));
    m_status->setWordWrap(true);

    auto* stateLabel = new QLabel(tr("&State:"), this);
    stateLabel->setBuddy(m_state);
    auto* marking = new QHBoxLayout;
    marking->addWidget(stateLabel);
    marking->addWidget(m_state);
    marking->addWidget(m_note, 1);
    marking->addWidget(m_mark);
    marking->addWidget(m_show);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_openOnly);
    layout->addWidget(m_table, 1);
    layout->addLayout(marking);
    layout->addWidget(m_status);

    connect(m_openOnly, &QCheckBox::toggled, this, [this](bool on) {
        const std::int64_t keep = selectedAlert();
        m_model.setOpenOnly(on);
        selectAlert(keep);
        if (!m_model.lastError().isEmpty())
            showError(m_model.lastError());
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HerdWorklist::updateControls);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &HerdWorklist::updateControls);
    connect(m_mark, &QPushButton::clicked, this, &HerdWorklist::markSelected);
    connect(m_show, &QPushButton::clicked, this, &HerdWorklist::requestTimeline);
    connect(m_table, &QTableView::doubleClicked, this, &HerdWorklist::requestTimeline);
    refresh();
}

void HerdWorklist::setStore(HerdStore* store)
{
    m_model.setStore(store);
    m_table->resizeColumnsToContents();
}

void HerdWorklist::refresh()
{
    const std::int64_t keep = selectedAlert();
    if (!m_model.refresh())
        showError(m_model.lastError());
    m_table->resizeColumnsToContents();
    selectAlert(keep);
}

std::int64_t HerdWorklist::selectedAlert() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return 0;
    const AlertRow* a = m_model.alertAt(rows.front().row());
    return a != nullptr ? a->id : 0;
}

void HerdWorklist::selectAlert(std::int64_t alertId)
{
    const int row = alertId != 0 ? m_model.rowOf(alertId) : -1;
    if (row < 0) {
        m_table->clearSelection();
    } else {
        m_table->selectRow(row);
        m_table->scrollTo(m_model.index(row, 0));
    }
    updateControls();
}

void HerdWorklist::updateControls()
{
    const bool selected = selectedAlert() != 0;
    m_mark->setEnabled(selected);
    m_show->setEnabled(selected);
    m_state->setEnabled(selected);
    m_note->setEnabled(selected);
    if (m_model.lastError().isEmpty())
        m_status->setText(m_model.rowCount() == 0
                              ? tr("No alerts to look at.")
                              : tr("%n alert(s). These are screening aids, not diagnoses.", nullptr,
                                   m_model.rowCount()));
}

void HerdWorklist::markSelected()
{
    const std::int64_t id = selectedAlert();
    if (id == 0)
        return;
    const auto state = static_cast<AlertState>(m_state->currentData().toInt());
    if (!m_model.mark(m_model.rowOf(id), state, m_note->text().trimmed(), m_user)) {
        showError(m_model.lastError());
        return;
    }
    m_note->clear();
    m_table->resizeColumnsToContents();
    // The marked alert may have left the list; the next one is selected.
    const int row = m_model.rowOf(id);
    selectAlert(row >= 0 ? id : (m_model.rowCount() > 0 ? m_model.alertAt(0)->id : 0));
    Q_EMIT alertMarked(id);
}

void HerdWorklist::requestTimeline()
{
    const std::int64_t id = selectedAlert();
    if (id == 0)
        return;
    const auto request = m_model.timelineRequest(m_model.rowOf(id));
    if (!request) {
        showError(m_model.lastError());
        return;
    }
    Q_EMIT showOnTimeline(*request);
}

void HerdWorklist::showError(const QString& message)
{
    m_status->setText(message);
}
