#pragma once

#include "link/UserPrompts.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

// Prompts for the command-line tool: messages go to the error stream, and
// questions are answered by the --yes flag rather than by asking, so that
// scripts never hang on a prompt.
class ConsolePrompts final : public UserPrompts {
public:
    // `printable` turns a text into the bytes to print (the command line's
    // paths as given); unset, the locale's encoding.
    explicit ConsolePrompts(bool assumeYes = false, std::FILE* out = stderr,
                            std::function<QByteArray(const QString&)> printable = {})
        : m_assumeYes(assumeYes), m_out(out), m_printable(std::move(printable))
    {}

    void showMessage(const QString& text) override;
    YesNoAnswer askYesNo(const QString& question) override;
    // A question whose Yes may lose data is not answered by --yes but by a
    // flag of its own, named here with whether it was given; without one it
    // is answered No.
    void setDataLossFlag(const QString& flag, bool given)
    {
        m_dataLossFlag = flag;
        m_dataLossYes = given;
    }
    YesNoAnswer askYesNoDefaultNo(const QString& question) override;
    SaveChangesAnswer askSaveChanges(const QString& documentName) override;

    [[nodiscard]] const QStringList& messages() const { return m_messages; }

private:
    bool m_assumeYes;
    QString m_dataLossFlag;
    bool m_dataLossYes = false;
    std::FILE* m_out;
    std::function<QByteArray(const QString&)> m_printable;
    QStringList m_messages;
};
