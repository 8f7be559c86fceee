#include "herd/AlertWorklist.h"

#include "data/CivilTime.h"
#include "herd/HerdStore.h"

AlertWorklist::AlertWorklist(HerdStore* store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store)
{
    m_query.unmarkedOnly = true;
}

void AlertWorklist::setStore(HerdStore* store)
{
    m_store = store;
    refresh();
}

void AlertWorklist::setOpenOnly(bool openOnly)
{
    if (m_query.unmarkedOnly == openOnly)
        return;
    m_query.unmarkedOnly = openOnly;
    refresh();
}

bool AlertWorklist::refresh()
{
    std::vector<AlertRow> rows;
    m_lastError.clear();
    if (m_store != nullptr) {
        rows = m_store->alerts(m_query);
        m_lastError = m_store->lastError();
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return m_lastError.isEmpty();
}

const AlertRow* AlertWorklist::alertAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

int AlertWorklist::rowOf(std::int64_t alertId) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == alertId)
            return static_cast<int>(i);
    return -1;
}

bool AlertWorklist::mark(int row, AlertState state, const QString& note, const QString& by)
{
    const AlertRow* a = alertAt(row);
    if (a == nullptr || m_store == nullptr) {
        m_lastError = tr("No alert is selected.");
        return false;
    }
    QString error;
    if (!m_store->markAlert(a->id, state, note, by, &error)) {
        m_lastError = error;
        return false;
    }
    return refresh();
}

std::optional<AlertTimelineRequest> AlertWorklist::timelineRequest(int row)
{
    const AlertRow* a = alertAt(row);
    if (a == nullptr || m_store == nullptr) {
        m_lastError = tr("No alert is selected.");
        return std::nullopt;
    }
    auto why = m_store->explainAlert(a->id);
    if (!why) {
        m_lastError = m_store->lastError();
        return std::nullopt;
    }
    AlertTimelineRequest r;
    r.alertId = why->alert.id;
    r.animalId = why->alert.animalId;
    r.animal = why->alert.animal;
    r.kind = why->alert.kind;
    r.fromUtc = why->fromUtc;
    r.toUtc = why->toUtc;
    r.alertStartUtc = why->alert.startUtc;
    r.alertEndUtc = why->alert.endUtc;
    r.baseline = why->alert.baseline;
    r.threshold = why->alert.threshold;
    r.trace = std::move(why->trace);
    r.drinks = std::move(why->drinks);
    r.rule = why->rule;
    return r;
}

int AlertWorklist::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AlertWorklist::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlertWorklist::data(const QModelIndex& index, int role) const
{
    const AlertRow* a = alertAt(index.row());
    if (a == nullptr)
        return {};
    if (role == AlertIdRole)
        return QVariant::fromValue<qint64>(a->id);
    const auto local = [this](std::int64_t utc) {
        const int offset = m_store != nullptr ? m_store->zone().offsetAt(utc) : 0;
        return CivilTime::fromSeconds(utc + offset).toString().left(16);
    };
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case AnimalColumn:
            return a->earTag.isEmpty() ? a->animal : tr("%1 (%2)").arg(a->animal, a->earTag);
        case KindColumn:
            return AlertKinds::caption(a->kind);
        case SinceColumn:
            return local(a->startUtc);
        case PeakColumn:
            return a->peakText();
        case GoingColumn:
            return a->ongoing ? tr("yes") : tr("no");
        case StateColumn:
            return AlertStates::caption(a->state);
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        QString tip = tr("%1, %2 to %3")
                          .arg(AlertKinds::caption(a->kind), local(a->startUtc), local(a->endUtc));
        if (a->threshold)
            tip += QLatin1Char('\n') + tr("Limit: %1").arg(*a->threshold, 0, 'f', 2);
        if (a->state != AlertState::Open)
            tip += QLatin1Char('\n') + tr("%1 by %2 on %3")
                                           .arg(AlertStates::caption(a->state), a->markedBy,
                                                a->markedUtc ? local(*a->markedUtc) : QString());
        if (!a->note.isEmpty())
            tip += QLatin1Char('\n') + a->note;
        return tip;
    }
    if (role == Qt::TextAlignmentRole && index.column() == PeakColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant AlertWorklist::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case AnimalColumn:
        return tr("Animal");
    case KindColumn:
        return tr("Kind");
    case SinceColumn:
        return tr("Since");
    case PeakColumn:
        return tr("Peak or size");
    case GoingColumn:
        return tr("Still going");
    case StateColumn:
        return tr("State");
    default:
        return {};
    }
}
