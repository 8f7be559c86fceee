#pragma once

#include <QComboBox>

#include <functional>
#include <vector>

class DataFolders;

// An animal of the herd, as the box offers it.
struct KnownAnimal {
    QString name;
    int implantId = 0;
    int loggerId = 0;
};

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
    // Offers these animals too (read afresh with the list), before the
    // loggers read before.
    void setKnownAnimals(std::function<std::vector<KnownAnimal>()> animals);

Q_SIGNALS:
    void implantChosen(int implantId);

private:
    const DataFolders& m_folders;
    std::function<std::vector<KnownAnimal>()> m_animals;
};
