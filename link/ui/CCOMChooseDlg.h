#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class PortEnumerator;
class QComboBox;
class QPushButton;

// "COM pick": choose a port from a list, or type one the list does not offer
// (a pseudo-terminal such as /dev/pts/7, a device node the system does not
// list) and press Enter. Each choice opens the port at once; the dialog stays
// open so another port can be tried, until "Exit".
class CCOMChooseDlg final : public QDialog {
    Q_OBJECT
public:
    // Called with the chosen name and its position in the list; -1 for a
    // typed name the list does not hold.
    using ChooseHandler = std::function<void(const QString& name, int index)>;
    // The ports to offer, asked again after each choice (a typed port that
    // opened joins them).
    using PortLister = std::function<QStringList()>;

    CCOMChooseDlg(PortLister ports, ChooseHandler onChoose, QWidget* parent = nullptr);
    CCOMChooseDlg(const PortEnumerator& ports, ChooseHandler onChoose, QWidget* parent = nullptr);

    [[nodiscard]] QComboBox* portList() const { return m_list; }
    [[nodiscard]] QPushButton* exitButton() const { return m_exit; }

private:
    void choose(const QString& name, int index);
    void fill();

    PortLister m_ports;
    ChooseHandler m_onChoose;
    QComboBox* m_list = nullptr;
    QPushButton* m_exit = nullptr;
};
