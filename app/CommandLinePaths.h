#pragma once

#include "data/FileSystemAccess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The paths a command line names (--data-dir, -o, --port, a file to open),
// taken as the system gave them. On Unix a name is bytes and need not be
// valid UTF-8 (a stick written by an older system, an archive from
// elsewhere); Qt decodes such a name with replacement marks, and the
// QString it makes names another file: writing there would put the data
// into a new folder. Such a folder is opened by its bytes and kept open for
// the program's run, and reached as "/proc/<pid>/fd/<n>", a name Qt can use
// that leads to exactly that folder (also for programs started from here,
// such as a file manager). A last name element that is itself not UTF-8 is
// written under a name Qt can use and renamed to its bytes by the file
// system access of this object. Output shows the names as they were given.
class CommandLinePaths {
public:
    // `arguments` as Qt decoded them, `native` as the system gave them (the
    // same list); without `native` every name is taken as Qt decoded it.
    CommandLinePaths(QStringList arguments, QList<QByteArray> native);
    ~CommandLinePaths();

    CommandLinePaths(const CommandLinePaths&) = delete;
    CommandLinePaths& operator=(const CommandLinePaths&) = delete;

    // The bytes of the last value given to the option with one of `names`
    // ("o", "output"): "-o VALUE", "--output VALUE" or "--output=VALUE".
    [[nodiscard]] QByteArray optionBytes(const QStringList& names, const QString& value) const;
    // The bytes of the argument that Qt decoded to `value`.
    [[nodiscard]] QByteArray argumentBytes(const QString& value) const;

    // A path Qt can use for the folder `bytes` names, made when missing if
    // `create`; nothing when it can neither be found nor made.
    std::optional<QString> folder(const QByteArray& bytes, const QString& decoded, bool create);
    // A path Qt can use for the file or device `bytes` names (which need not
    // exist yet); nothing when its folder cannot be found.
    std::optional<QString> file(const QByteArray& bytes, const QString& decoded);
    // A path that leads to exactly the existing file or device `bytes`
    // names (to read it, or to open a port).
    std::optional<QString> existing(const QByteArray& bytes, const QString& decoded);
    // The value of an option that names a folder or file, as a path Qt can
    // use; `value` itself when nothing needs its bytes.
    std::optional<QString> folderOption(const QStringList& names, const QString& value,
                                        bool create);
    std::optional<QString> fileOption(const QStringList& names, const QString& value);
    std::optional<QString> existingOption(const QStringList& names, const QString& value);

    // Whether `path` was made by file() for a name that is not UTF-8: it is
    // written under another name and moved there with fileSystem().
    [[nodiscard]] bool isRenamedName(const QString& path) const;
    // The file system access that knows these names.
    [[nodiscard]] std::shared_ptr<FileSystemAccess> fileSystem() const { return m_fileSystem; }
    // `write` writes a file at the path it is given; it is given `path` or,
    // for a name that is not UTF-8, a name beside it that is then renamed to
    // it, replacing what was there. False when either step fails.
    bool writeFile(const QString& path, const std::function<bool(const QString&)>& write) const;

    // A text (a message, a path) with the names above shown as given, with
    // replacement marks for bytes that are no UTF-8: for a window.
    [[nodiscard]] QString shown(const QString& text) const;
    // The same as the bytes to print: exactly the names given.
    [[nodiscard]] QByteArray printable(const QString& text) const;

    // What a name made here stands for.
    struct Name {
        QString path;      // what Qt is given
        QByteArray system; // what the system calls are given
        QByteArray given;  // the name as the command line gave it, made absolute
        QString shown;     // that, decoded for a window
        bool renamed;      // written under another name and renamed to `system`
    };
    using Names = std::vector<Name>;

private:
    static bool needsBytes(const QByteArray& bytes, const QString& decoded);
    std::optional<QString> reachFolder(const QByteArray& bytes, bool create);
    std::optional<QString> reachFile(const QByteArray& bytes);
    std::optional<QString> reachExisting(const QByteArray& bytes);
    // "/proc/<pid>/fd/<n>" for a descriptor kept open from now on.
    QString keep(int descriptor, const QByteArray& given);

    QStringList m_arguments;
    QList<QByteArray> m_native;
    std::shared_ptr<Names> m_names;
    std::vector<int> m_descriptors;
    std::shared_ptr<FileSystemAccess> m_fileSystem;
};
