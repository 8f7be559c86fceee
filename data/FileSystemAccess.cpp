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
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
// A rename is on the disk once its folder is.
void syncFolderOf(const QString& path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    // Not QFile::rename: where renaming fails it copies, and a copy needs
    // the space twice and is no longer one step.
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const auto moved = [&to] {
        syncFolderOf(to);
        return MoveResult::Moved;
    };
    if (replace)
        return ::rename(source.constData(), target.constData()) == 0 ? moved() : MoveResult::Failed;
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return moved();
    if (errno == EEXIST)
        return MoveResult::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return MoveResult::Failed;
#endif
    // A file system that cannot refuse in the rename itself: a second name,
    // which is refused when taken, then the first one goes.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return moved();
    }
    if (errno == EEXIST)
        return MoveResult::Taken;
    // No links either (FAT on a stick): look, then rename.
    if (exists(to))
        return MoveResult::Taken;
    return ::rename(source.constData(), target.constData()) == 0 ? moved() : MoveResult::Failed;
#endif
}
