#include "base/KnownLoggerBox.h"

#include "app/KnownLoggers.h"

#include <QAbstractItemView>

KnownLoggerBox::KnownLoggerBox(const DataFolders& folders, QWidget* parent)
    : QComboBox(parent), m_folders(folders)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(14);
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
    // The popup shows the whole line even where the box itself is narrow.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
}

void KnownLoggerBox::showPopup()
{
    reload();
    QComboBox::showPopup();
}
