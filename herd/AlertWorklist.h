#pragma once

#include "herd/HerdAlertTypes.h"

#include <QAbstractTableModel>
#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

class HerdStore;

// What the animal's timeline needs to show one alert: the animal, the span
// worth showing, the alert's own span, and the rule's baseline and limit
// (as single values for the legend and along time for the plot), with the
// drinking spans in view. A view of the timeline draws it; the worklist
// only asks for it.
struct AlertTimelineRequest {
    std::int64_t alertId = 0;
    std::int64_t animalId = 0;
    QString animal;
    AlertKind kind = AlertKind::Fever;
    std::int64_t fromUtc = 0; // the span to show
    std::int64_t toUtc = 0;
    std::int64_t alertStartUtc = 0;
    std::int64_t alertEndUtc = 0;
    std::optional<double> baseline; // at the alert's peak
    std::optional<double> threshold;
    AlertTrace trace; // along time: value, baseline, threshold
    std::vector<DrinkSpan> drinks;
    QString rule; // the rule and its parameters, in words
};
Q_DECLARE_METATYPE(AlertTimelineRequest)

// The herd's worklist as a table model without widgets: one row per alert
// (animal, kind, since, peak or size, still going, state), most urgent
// first; marking an alert; and the request to show one on the animal's
// timeline. The store stays its caller's.
class AlertWorklist : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { AnimalColumn, KindColumn, SinceColumn, PeakColumn, GoingColumn, StateColumn };
    static constexpr int ColumnCount = 6;
    // The alert's ID under this role.
    static constexpr int AlertIdRole = Qt::UserRole + 1;

    explicit AlertWorklist(HerdStore* store, QObject* parent = nullptr);

    void setStore(HerdStore* store);
    // Only alerts no one marked yet (the default), or all.
    void setOpenOnly(bool openOnly);
    [[nodiscard]] bool openOnly() const { return m_query.unmarkedOnly; }
    // Reads the alerts again; false (with lastError()) when the store failed.
    bool refresh();

    [[nodiscard]] const AlertRow* alertAt(int row) const;
    [[nodiscard]] int rowOf(std::int64_t alertId) const; // -1 when not listed
    // Marks the alert of `row` "checked", "treated" or "no issue" (or open
    // again) with a note, by `by`, now; the list is read again.
    bool mark(int row, AlertState state, const QString& note, const QString& by);
    // What to show on the animal's timeline for the alert of `row`.
    std::optional<AlertTimelineRequest> timelineRequest(int row);
    [[nodiscard]] QString lastError() const { return m_lastError; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    HerdStore* m_store;
    AlertQuery m_query;
    std::vector<AlertRow> m_rows;
    QString m_lastError;
};
