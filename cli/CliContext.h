#pragma once

#include "app/CommandLinePaths.h"
#include "cli/CliInterrupt.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

// What every command of harvane-cli gets: the global options and the two
// output streams.
struct CliContext {
    QString port;
    QString dataDir;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // The arguments as the platform gave them, before Qt decoded them: a
    // file name need not be valid UTF-8.
    QList<QByteArray> nativeArguments;
    // The paths the command line names, reached by their bytes.
    std::shared_ptr<CommandLinePaths> paths;
    // Ctrl-C; absent where no one listens (commands run in-process by tests).
    CliInterrupt* interrupt = nullptr;

    // What Ctrl-C does during the job that is about to run.
    void onInterrupt(std::function<void()> action) const
    {
        if (interrupt != nullptr)
            interrupt->setAction(std::move(action));
    }
    // One more Ctrl-C runs the action again (see CliInterrupt::acceptAnother).
    void acceptAnotherInterrupt() const
    {
        if (interrupt != nullptr)
            interrupt->acceptAnother();
    }
    [[nodiscard]] bool interrupted() const
    {
        return interrupt != nullptr && interrupt->interrupted();
    }

    // Whether the error stream is a terminal, where progress may rewrite
    // its line.
    [[nodiscard]] bool errorsOnTerminal() const;

    // A text with the command line's paths as they were given.
    [[nodiscard]] QByteArray printable(const QString& text) const
    {
        return paths ? paths->printable(text) : text.toLocal8Bit();
    }
    void print(const QString& text) const
    {
        std::fprintf(out, "%s\n", printable(text).constData());
        std::fflush(out);
    }
    void printError(const QString& text) const
    {
        std::fprintf(err, "%s\n", printable(text).constData());
        std::fflush(err);
    }
    // A view's note (see ReadDataView::showNote) on the error stream, said
    // once: a status read again in the same command brings it again.
    void printNote(const QString& text, QString& said) const
    {
        if (text.isEmpty() || text == said)
            return;
        said = text;
        printError(text);
    }
};
