#include "cli/ConsolePrompts.h"

#include <QCoreApplication>

void ConsolePrompts::showMessage(const QString& text)
{
    m_messages.append(text);
    std::fprintf(m_out, "%s\n", (m_printable ? m_printable(text) : text.toLocal8Bit()).constData());
    std::fflush(m_out);
}

YesNoAnswer ConsolePrompts::askYesNo(const QString& question)
{
    std::fprintf(m_out, "%s %s\n", qPrintable(question),
                 m_assumeYes ? "Yes (--yes)" : "No (give --yes to answer Yes)");
    return m_assumeYes ? YesNoAnswer::Yes : YesNoAnswer::No;
}

YesNoAnswer ConsolePrompts::askYesNoDefaultNo(const QString& question)
{
    const bool yes = m_dataLossYes && !m_dataLossFlag.isEmpty();
    const QString answer =
        yes ? QCoreApplication::translate("ConsolePrompts", "Yes (%1)").arg(m_dataLossFlag)
        : m_dataLossFlag.isEmpty()
            ? QCoreApplication::translate("ConsolePrompts", "No")
            : QCoreApplication::translate("ConsolePrompts", "No (give %1 to answer Yes)")
                  .arg(m_dataLossFlag);
    std::fprintf(m_out, "%s %s\n", qPrintable(question), qPrintable(answer));
    return yes ? YesNoAnswer::Yes : YesNoAnswer::No;
}

SaveChangesAnswer ConsolePrompts::askSaveChanges(const QString& /*documentName*/)
{
    // The tool never holds unsaved work of the user's.
    return SaveChangesAnswer::Discard;
}
