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
    clear();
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

void KnownLoggerBox::showPopup()
{
    reload();
    QComboBox::showPopup();
}
