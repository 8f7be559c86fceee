#pragma once

#include <QComboBox>

class DataFolders;

// Beside "Pick Implant ID:": the loggers this program has read before, each
// with the implant it was paired with ("Logger 12: implant 7, read
// 2024-03-03"). Choosing one offers its implant ID. The list is read afresh
// whenever it is opened, so that what a read has just learnt is there.
class KnownLoggerBox final : public QComboBox {
    Q_OBJECT
public:
    KnownLoggerBox(const DataFolders& folders, QWidget* parent = nullptr);

    // Reads the list again.
    void reload();
    void showPopup() override;

Q_SIGNALS:
    void implantChosen(int implantId);

private:
    const DataFolders& m_folders;
};
