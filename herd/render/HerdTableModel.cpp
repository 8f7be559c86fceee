#include "herd/render/HerdTableModel.h"

#include "data/CivilTime.h"
#include "data/CsvExport.h"

#include <QColor>

HerdTableModel::HerdTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void HerdTableModel::setAnimals(std::vector<AnimalRow> animals, HerdZone zone)
{
    beginResetModel();
    m_animals = std::move(animals);
    m_zone = std::move(zone);
    endResetModel();
}

int HerdTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_animals.size());
}

int HerdTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HerdTableModel::timeText(std::optional<std::int64_t> utc) const
{
    if (!utc)
        return {};
    return CivilTime::fromSeconds(*utc + m_zone.offsetAt(*utc)).toString().left(16);
}

QVariant HerdTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const AnimalRow& a = m_animals[static_cast<std::size_t>(index.row())];
    const DeploymentRow* d = a.currentDeployment();
    const auto column = static_cast<Column>(index.column());
    if (role == Qt::TextAlignmentRole) {
        switch (column) {
        case Logger:
        case Implant:
        case DaysCovered:
        case LatestBodyTemp:
        case FeverEpisodes:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (role == Qt::ForegroundRole && column == FeverEpisodes && a.feverEpisodesLast7Days > 0)
        return QColor(190, 30, 40);
    if (role == Qt::ToolTipRole && column == Name && a.automatic)
        return tr("Named by the import that found this logger and implant: double-click to "
                  "rename.");
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (column) {
    case Name:
        return a.name;
    case EarTag:
        return a.earTag;
    case Logger:
        return d ? QVariant(d->loggerId) : QVariant();
    case Implant:
        return d ? QVariant(d->implantId) : QVariant();
    case LastDownload:
        return timeText(a.lastDownloadUtc);
    case DataUntil:
        return timeText(a.dataUntilUtc);
    case DaysCovered:
        return static_cast<qlonglong>(a.daysCovered);
    case LatestBodyTemp:
        return a.latestBodyRaw ? CsvExport::temperatureText(*a.latestBodyRaw) : QString();
    case FeverEpisodes:
        return static_cast<qlonglong>(a.feverEpisodesLast7Days);
    case Notes:
        return role == Qt::EditRole ? a.notes : a.notes.simplified();
    case ColumnCount:
        break;
    }
    return {};
}

QVariant HerdTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (static_cast<Column>(section)) {
    case Name:
        return tr("Animal");
    case EarTag:
        return tr("Ear tag");
    case Logger:
        return tr("Logger");
    case Implant:
        return tr("Implant");
    case LastDownload:
        return tr("Last download");
    case DataUntil:
        return tr("Data until");
    case DaysCovered:
        return tr("Days");
    case LatestBodyTemp:
        return tr("Latest body °C");
    case FeverEpisodes:
        return tr("Fevers (7 days)");
    case Notes:
        return tr("Notes");
    case ColumnCount:
        break;
    }
    return {};
}

Qt::ItemFlags HerdTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const auto column = static_cast<Column>(index.column());
    if (m_editor && (column == Name || column == EarTag || column == Notes))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool HerdTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_editor || index.row() >= rowCount())
        return false;
    AnimalRow& a = m_animals[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<Column>(index.column());
    const QString text = column == Notes ? value.toString() : value.toString().trimmed();
    const QString before = column == Name ? a.name : column == EarTag ? a.earTag : a.notes;
    if (text == before)
        return false;
    QString error;
    if (!m_editor(a.name, column, text, &error)) {
        Q_EMIT editFailed(error);
        return false;
    }
    (column == Name ? a.name : column == EarTag ? a.earTag : a.notes) = text;
    if (column == Name)
        a.automatic = false;
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}
