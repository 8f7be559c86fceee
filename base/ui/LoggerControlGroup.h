#pragma once

#include <QGroupBox>

#include <functional>

class DataFolders;
class ImplantIdField;
class KnownLoggerBox;
class QLabel;
class QPushButton;

// "Logger Control" in the base-station dialogs that reach a logger: the
// dialog's main button ("Read Settings", "Read Data"), "Pick Implant ID:"
// with the loggers read before beside it, and a line that says what the
// connection to the logger is doing (used where the dialog has no status
// text of its own).
//
// The field starts with the implant ID picked last, and Enter in it starts
// the dialog's main action, when `mayStart` allows (not while the action
// runs: the button is then its stop button).
class LoggerControlGroup final : public QGroupBox {
    Q_OBJECT
public:
    LoggerControlGroup(const QString& buttonCaption, const DataFolders& folders,
                       std::function<bool()> mayStart, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    ImplantIdField* implantField() const { return m_implant; }
    KnownLoggerBox* knownLoggers() const { return m_known; }
    QLabel* connectionText() const { return m_connection; }
    // Gives the group its connection line (two lines high, empty until a
    // text comes); without it the line stays hidden.
    void showConnectionLine();
    void setConnectionText(const QString& text);
    // A note under the pick (see BaseDownloadView::showNote); hidden while
    // empty.
    void showNote(const QString& text);
    QLabel* noteText() const { return m_note; }

private:
    QPushButton* m_button = nullptr;
    ImplantIdField* m_implant = nullptr;
    KnownLoggerBox* m_known = nullptr;
    QLabel* m_connection = nullptr;
    QLabel* m_note = nullptr;
};
