#include "data/FileSystemAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
// A rename is on the disk once its folder is.
void syncFolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = slash < 0    ? QByteArray(".")
                            : slash == 0 ? QByteArray("/")
                                         : path.left(slash);
    const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
#endif

} // namespace

std::optional<qint64> FileSystemAccess::availableBytes(const QString& folder) const
{
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    if (available < 0)
        return std::nullopt;
    return available;
}

bool FileSystemAccess::exists(const QString& path) const
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

FileSystemAccess::MoveResult FileSystemAccess::move(const QString& from, const QString& to,
                                                    bool replace)
{
#ifdef Q_OS_WIN
    const std::filesystem::path source(reinterpret_cast<const wchar_t*>(from.utf16()));
    const std::filesystem::path target(reinterpret_cast<const wchar_t*>(to.utf16()));
    if (replace) {
        std::error_code error;
        std::filesystem::rename(source, target, error);
        return error ? MoveResult::Failed : MoveResult::Moved;
    }
    // The C library's rename never replaces a file there.
    if (::_wrename(source.c_str(), target.c_str()) == 0)
        return MoveResult::Moved;
    return exists(to) ? MoveResult::Taken : MoveResult::Failed;
#else
    return moveBytes(QFile::encodeName(from), QFile::encodeName(to), replace);
#endif
}

#ifndef Q_OS_WIN
FileSystemAccess::MoveResult FileSystemAccess::moveBytes(const QByteArray& from,
                                                         const QByteArray& to, bool replace)
{
    // Not QFile::rename: where renaming fails it copies, and a copy needs
    // the space twice and is no longer one step.
    const auto moved = [&to] {
        syncFolderOf(to);
        return MoveResult::Moved;
    };
    if (replace)
        return ::rename(from.constData(), to.constData()) == 0 ? moved() : MoveResult::Failed;
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return moved();
    if (errno == EEXIST)
        return MoveResult::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return MoveResult::Failed;
#endif
    // A file system that cannot refuse in the rename itself: a second name,
    // which is refused when taken, then the first one goes.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return moved();
    }
    if (errno == EEXIST)
        return MoveResult::Taken;
    // No links either (FAT on a stick): look, then rename.
    struct stat status {};
    if (::lstat(to.constData(), &status) == 0)
        return MoveResult::Taken;
    return ::rename(from.constData(), to.constData()) == 0 ? moved() : MoveResult::Failed;
}
#endif
