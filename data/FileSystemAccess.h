#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a download needs from the file system besides writing its bytes: the
// free space of a folder, whether a name is taken, and moving a finished file
// to its name in one step. The command-line tool's own version also reaches
// names that are not valid UTF-8; tests make a disk look full with theirs.
class FileSystemAccess {
public:
    enum class MoveResult {
        Moved,
        Taken, // the name is taken and was not to be replaced: nothing moved
        Failed,
    };

    virtual ~FileSystemAccess() = default;

    // The bytes this user may still write on the file system that holds
    // `folder`; nothing when that cannot be told.
    [[nodiscard]] virtual std::optional<qint64> availableBytes(const QString& folder) const;
    // Whether anything (a file, a folder, a link) has this name.
    [[nodiscard]] virtual bool exists(const QString& path) const;
    // Renames `from` to `to` within one file system: nothing is copied, and
    // at every moment `to` is either what it was or all of `from`. With
    // `replace` false a taken `to` is left alone.
    virtual MoveResult move(const QString& from, const QString& to, bool replace);

protected:
#ifndef Q_OS_WIN
    // move() on names as the system takes them: bytes.
    static MoveResult moveBytes(const QByteArray& from, const QByteArray& to, bool replace);
#endif
};
