#pragma once

#include <QString>

class BusyAnimation;
class LogListWidget;
class QGroupBox;
class QPushButton;
class QWidget;

// The controls of a live log, the same in every window that shows one
// (loggers in the vicinity, implant surveillance, a logger's surveillance,
// the calibration log): the list, the button that starts and stops the run,
// "Delete Log" (which empties the list, never the file) and the busy
// animation. The window places them - in a group box of their own, or beside
// its other buttons - and binds the start button to its procedure; these
// answer the procedure's caption, animation and line.
class LiveLogControls {
public:
    struct Options {
        QString startCaption;
        // The objectNames, which context help and the tests find them by.
        QString listName;
        QString startName;
        QString deleteLogName = QStringLiteral("DeleteLogButton");
        // An animation the window shows elsewhere; none: one of its own.
        BusyAnimation* animation = nullptr;
        // The buttons do not take Enter when they have the focus.
        bool autoDefault = false;
    };

    LiveLogControls(QWidget* parent, const Options& options);

    [[nodiscard]] LogListWidget* list() const { return m_list; }
    [[nodiscard]] QPushButton* startButton() const { return m_start; }
    [[nodiscard]] QPushButton* deleteLogButton() const { return m_deleteLog; }
    [[nodiscard]] BusyAnimation* animation() const { return m_animation; }

    // The list over the two buttons in a row, as the group box's layout.
    void fill(QGroupBox* group);

    void setCaption(const QString& caption);
    void setAnimation(bool running);
    void appendLine(const QString& line, bool select = true);
    void setButtonsEnabled(bool enabled);

private:
    LogListWidget* m_list = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_deleteLog = nullptr;
    BusyAnimation* m_animation = nullptr;
};
