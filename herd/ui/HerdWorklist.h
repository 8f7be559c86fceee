#pragma once

#include "herd/AlertWorklist.h"

#include <QWidget>

class HerdStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The herd window's worklist: the alerts as a table most urgent first
// (animal, kind, since, peak or size, still going, state), a mark with a
// state and a note, and a request to show the selected alert on the
// animal's timeline. Self-contained: the herd window embeds it, gives it the
// store and connects showOnTimeline to its timeline.
class HerdWorklist : public QWidget {
    Q_OBJECT
public:
    explicit HerdWorklist(HerdStore* store, QWidget* parent = nullptr);

    // The store (or none); the list is read again.
    void setStore(HerdStore* store);
    // Reads the alerts again (after an import, for example).
    void refresh();
    // Who marks alerts here (default: the user's login name).
    void setUser(const QString& user) { m_user = user; }

    [[nodiscard]] AlertWorklist& model() { return m_model; }
    [[nodiscard]] std::int64_t selectedAlert() const;
    void selectAlert(std::int64_t alertId);

Q_SIGNALS:
    // Show this alert on the animal's timeline, with the rule's baseline
    // and limit drawn.
    void showOnTimeline(const AlertTimelineRequest& request);
    // A mark was written (the herd window may count the open alerts again).
    void alertMarked(std::int64_t alertId);

private:
    void updateControls();
    void markSelected();
    void requestTimeline();
    void showError(const QString& message);

    AlertWorklist m_model;
    QString m_user;
    QCheckBox* m_openOnly;
    QTableView* m_table;
    QComboBox* m_state;
    QLineEdit* m_note;
    QPushButton* m_mark;
    QPushButton* m_show;
    QLabel* m_status;
};
