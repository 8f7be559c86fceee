#include "base/ui/KnownLoggerBox.h"

#include "logger/KnownLoggers.h"

KnownLoggerBox::KnownLoggerBox(const DataFolders& folders, QWidget* parent)
    : QComboBox(parent), m_folders(folders)
{
    // As wide as its longest line, so that a chosen logger reads whole.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setAccessibleName(tr("Loggers read before"));
    reload();
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant implant = itemData(index);
        if (implant.isValid())
            Q_EMIT implantChosen(implant.toInt());
    });
}

void KnownLoggerBox::reload()
{
    const std::vector<KnownLoggers::Pair> pairs = KnownLoggers(m_folders).pairs();
    const std::vector<KnownAnimal> animals = m_animals ? m_animals() : std::vector<KnownAnimal>();
    clear();
    if (!animals.empty()) {
        addItem(tr("Animals in the herd"));
        for (const KnownAnimal& animal : animals)
            addItem(tr("%1: implant %2, logger %3")
                        .arg(animal.name)
                        .arg(animal.implantId)
                        .arg(animal.loggerId),
                    animal.implantId);
        insertSeparator(count());
    }
    addItem(pairs.empty() ? tr("No logger read yet") : tr("Loggers read before"));
    for (const KnownLoggers::Pair& pair : pairs) {
        const QString when = pair.lastRead.isValid()
                                 ? pair.lastRead.toString(QStringLiteral("yyyy-MM-dd"))
                                 : tr("earlier");
        addItem(
            tr("Logger %1: implant %2, read %3").arg(pair.loggerId).arg(pair.implantId).arg(when),
            pair.implantId);
    }
}

void KnownLoggerBox::setKnownAnimals(std::function<std::vector<KnownAnimal>()> animals)
{
    m_animals = std::move(animals);
    reload();
}

void KnownLoggerBox::showPopup()
{
    reload();
    QComboBox::showPopup();
}
