#pragma once

#include "link/UserPrompts.h"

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
    SaveChangesAnswer askSaveChanges(const QString& documentName) override;

    [[nodiscard]] const QStringList& messages() const { return m_messages; }

private:
    bool m_assumeYes;
    std::FILE* m_out;
    std::function<QByteArray(const QString&)> m_printable;
    QStringList m_messages;
};
