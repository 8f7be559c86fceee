#pragma once

#include "herd/AlertWorklist.h"
#include "herd/HerdStore.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class HeatMapView;
class HerdTableModel;
class HerdWorklist;
class QDateEdit;
class QLabel;
class QTabWidget;
class QTableView;
class UserPrompts;
struct HerdOverview;

// What the herd window works with; all of it outlives the window.
struct HerdWindowServices {
    UserPrompts& prompts;
    // Opens the store in use (one connection per read or write).
    std::function<HerdStore::Opened()> openStore;
    // The PC's clock, UTC seconds: which days the map opens on when the
    // store holds no data yet.
    std::function<std::int64_t()> nowUtc;
};

// View > Herd: the animals in a table (name, ear tag and notes edited in
// place and saved to the store) and a heat map of animals × days coloured by
// each day's highest body temperature. A click on a cell (or a double-click
// on a row) asks for the animal's timeline at that day. The pages sit in
// tabs, so that more views of the herd (a worklist) join them.
class HerdWindow final : public QMainWindow {
    Q_OBJECT
public:
    // The days the map shows when it opens.
    static constexpr int DefaultDays = 60;

    explicit HerdWindow(HerdWindowServices services, QWidget* parent = nullptr);
    ~HerdWindow() override;

    // Reads the store again (the same days, or the last DefaultDays up to
    // the newest data when `resetSpan`). False when the store could not be
    // read (the message was shown).
    bool reload(bool resetSpan = false);
    // Shows the days [fromDay, toDay] (local days from 1970-01-01).
    bool showDays(std::int64_t fromDay, std::int64_t toDay);

    [[nodiscard]] QTableView* table() const { return m_table; }
    [[nodiscard]] HerdTableModel* model() const { return m_model; }
    [[nodiscard]] HeatMapView* heatMap() const { return m_heatMap; }
    [[nodiscard]] QTabWidget* tabs() const { return m_tabs; }
    [[nodiscard]] HerdWorklist* worklist() const { return m_worklist; }
    [[nodiscard]] QDateEdit* fromEdit() const { return m_from; }
    [[nodiscard]] QDateEdit* toEdit() const { return m_to; }
    [[nodiscard]] const HerdOverview* overview() const { return m_overview.get(); }

Q_SIGNALS:
    void timelineRequested(std::int64_t animalId, std::int64_t day);
    // An alert of the worklist, to be shown on the animal's timeline.
    void alertRequested(const AlertTimelineRequest& request);

private:
    bool saveEdit(const QString& animal, int column, const QString& text, QString* error);

    HerdWindowServices m_services;
    std::shared_ptr<const HerdOverview> m_overview;
    QLabel* m_storeName = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableView* m_table = nullptr;
    HerdTableModel* m_model = nullptr;
    HeatMapView* m_heatMap = nullptr;
    QLabel* m_summary = nullptr;
    HerdWorklist* m_worklist = nullptr;
    std::unique_ptr<HerdStore> m_worklistStore;
};
