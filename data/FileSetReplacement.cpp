#include "data/FileSetReplacement.h"
#include <QCoreApplication>

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <optional>
#include <set>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr auto NewSuffix = ".harvane-new";
constexpr auto JournalSuffix = ".harvane-journal";
constexpr auto UnfinishedSuffix = ".harvane-journal-new";
constexpr auto JournalHeader = "harvane-journal 1\n";
// More links in a row than this are a loop.
constexpr int MaxLinkDepth = 40;

QByteArray bytesOf(const fs::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native()).toUtf8();
#else
    return QByteArray::fromStdString(path.native());
#endif
}

fs::path pathOf(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    return fs::path(QString::fromUtf8(bytes).toStdWString());
#else
    return fs::path(bytes.toStdString());
#endif
}

// ".Cow12BT.csv<suffix>" beside `path`.
fs::path hiddenBeside(const fs::path& path, const char* suffix)
{
    return path.parent_path() / pathOf(QByteArray(".") + bytesOf(path.filename()) + suffix);
}

bool existsAsName(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The file a name stands for: the name itself, or what its chain of
// symbolic links ends in (which need not exist yet). Empty for a loop.
std::optional<fs::path> linkTarget(const fs::path& name)
{
    std::error_code ec;
    fs::path current = fs::absolute(name, ec);
    if (ec)
        return std::nullopt;
    for (int depth = 0; depth < MaxLinkDepth; ++depth) {
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
            return current;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec)
            return std::nullopt;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

bool syncPath(const fs::path& path, bool folder)
{
#ifdef Q_OS_UNIX
    const int fd =
        ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    Q_UNUSED(folder);
    return true; // a folder cannot be synced there; the renames themselves are atomic
#endif
}

std::optional<QByteArray> readWhole(const fs::path& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    QByteArray bytes;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        bytes = file.readAll();
    const bool ok = file.error() == QFileDevice::NoError;
    ::close(fd);
#else
    QFile file(QString::fromStdWString(path.native()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const bool ok = file.error() == QFileDevice::NoError;
#endif
    if (!ok)
        return std::nullopt;
    return bytes;
}

// A new file of our own under `path` (whatever was there is removed first:
// a leftover, or a link someone put there), open for writing. -1 on failure
// (Unix); elsewhere `file` is opened by name.
bool createFresh(const fs::path& path, QFile& file, int* fd)
{
    std::error_code ec;
    fs::remove(path, ec);
#ifdef Q_OS_UNIX
    *fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (*fd < 0)
        return false;
    return file.open(*fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle);
#else
    *fd = -1;
    file.setFileName(QString::fromStdWString(path.native()));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
#endif
}

bool writeDurably(const fs::path& path, const QByteArray& bytes)
{
    QFile file;
    int fd = -1;
    bool ok = createFresh(path, file, &fd) && file.write(bytes) == bytes.size();
    file.close();
#ifdef Q_OS_UNIX
    if (fd >= 0) {
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
    }
#endif
    return ok;
}

// The journal names each path by its name when it lies in the journal's
// folder, so that a folder moved or copied after a kill is still finished.
QByteArray journalEntry(const fs::path& path, const fs::path& folder)
{
    return bytesOf(path.parent_path() == folder ? path.filename() : path);
}

fs::path fromJournal(const QByteArray& entry, const fs::path& folder)
{
    const fs::path path = pathOf(entry);
    return path.is_absolute() ? path : folder / path;
}

} // namespace

struct FileSetReplacement::Staged {
    fs::path target; // the file replaced (a link's target)
    fs::path path;   // the new file beside it
    QFile file;
    int fd = -1;

    void close()
    {
        file.close();
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::close(fd);
#endif
        fd = -1;
    }
};

FileSetReplacement::FileSetReplacement(std::vector<Member> members) : m_members(std::move(members))
{}

FileSetReplacement::~FileSetReplacement()
{
    removeStaged();
}

FileSetReplacement::Path FileSetReplacement::fromQString(const QString& path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString FileSetReplacement::displayName(const Path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

bool FileSetReplacement::finishInterrupted(const Path& key, const std::vector<Path>& files)
{
    std::error_code ec;
    const fs::path keyPath = fs::absolute(key, ec);
    if (ec)
        return false;
    const fs::path folder = keyPath.parent_path();
    const fs::path journal = hiddenBeside(keyPath, JournalSuffix);
    // A journal still being written never counted: its new files go below.
    fs::remove(hiddenBeside(keyPath, UnfinishedSuffix), ec);

    if (existsAsName(journal)) {
        const auto content = readWhole(journal);
        if (!content)
            return false;
        if (content->startsWith(JournalHeader)) {
            const QList<QByteArray> fields =
                content->mid(static_cast<qsizetype>(std::strlen(JournalHeader))).split('\0');
            std::set<fs::path> folders{folder};
            // Pairs of (new file, its place); the split leaves an empty end.
            for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
                const fs::path staged = fromJournal(fields[i], folder);
                const fs::path target = fromJournal(fields[i + 1], folder);
                if (!existsAsName(staged))
                    continue; // renamed before the kill
                fs::rename(staged, target, ec);
                if (ec)
                    return false;
                folders.insert(target.parent_path());
            }
            for (const fs::path& f : folders)
                syncPath(f, true);
        }
        fs::remove(journal, ec);
        if (ec)
            return false;
        syncPath(folder, true);
    }

    // New files that no journal names belong to a replacement that was cut
    // short before it counted: the files they were to replace are whole.
    for (const fs::path& file : files) {
        if (const auto target = linkTarget(file)) {
            const fs::path staged = hiddenBeside(*target, NewSuffix);
            if (existsAsName(staged))
                fs::remove(staged, ec);
        }
    }
    return true;
}

bool FileSetReplacement::begin(QString* error)
{
    removeStaged();
    auto fail = [&](const QString& message) {
        if (error != nullptr)
            *error = message;
        removeStaged();
        return false;
    };
    if (m_members.empty())
        return true;
    std::vector<Path> paths;
    for (const Member& m : m_members)
        paths.push_back(m.path);
    if (!finishInterrupted(paths.front(), paths))
        return fail(m_members.front().failureMessage);

    std::error_code ec;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const Member& member = m_members[i];
        const auto target = linkTarget(member.path);
        if (!target)
            return fail(member.failureMessage);
        const fs::file_status status = fs::status(*target, ec);
        if (fs::exists(status) && !fs::is_regular_file(status))
            return fail(QCoreApplication::translate(
                            "FileSetReplacement",
                            "Error: %1 leads to %2, which is not a file: it is left as it is!")
                            .arg(displayName(member.path), displayName(*target)));
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFile(*target, m_staged[j]->target))
                return fail(QCoreApplication::translate(
                                "FileSetReplacement",
                                "Error: %1 and %2 are the same file: it can not hold both!")
                                .arg(displayName(m_members[j].path), displayName(member.path)));
        }
        auto staged = std::make_unique<Staged>();
        staged->target = *target;
        staged->path = hiddenBeside(*target, NewSuffix);
        m_staged.push_back(std::move(staged));
        Staged& s = *m_staged.back();
        if (!createFresh(s.path, s.file, &s.fd))
            return fail(member.failureMessage);
#ifdef Q_OS_UNIX
        // The new file gets the permissions of the one it replaces.
        struct stat old {};
        if (::stat(s.target.c_str(), &old) == 0)
            ::fchmod(s.fd, old.st_mode & 07777);
#endif
    }
    return true;
}

QFile& FileSetReplacement::file(std::size_t index)
{
    return m_staged.at(index)->file;
}

bool FileSetReplacement::commit(QString* error)
{
    auto fail = [&](std::size_t index) {
        if (error != nullptr)
            *error = m_members.at(index).failureMessage;
        return false;
    };
    if (m_staged.size() != m_members.size())
        return fail(0);
    // Every new file whole and on the disk before anything counts.
    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        Staged& s = *m_staged[i];
        bool ok = s.file.error() == QFileDevice::NoError && s.file.flush();
#ifdef Q_OS_UNIX
        ok = ok && ::fsync(s.fd) == 0;
#endif
        s.close();
        if (!ok) {
            removeStaged();
            return fail(i);
        }
    }

    std::error_code ec;
    const fs::path keyPath = fs::absolute(m_members.front().path, ec);
    const fs::path folder = keyPath.parent_path();
    const fs::path journal = hiddenBeside(keyPath, JournalSuffix);
    const fs::path unfinished = hiddenBeside(keyPath, UnfinishedSuffix);
    QByteArray content = JournalHeader;
    for (const auto& s : m_staged) {
        content += journalEntry(s->path, folder) + '\0';
        content += journalEntry(s->target, folder) + '\0';
    }
    if (!writeDurably(unfinished, content)) {
        fs::remove(unfinished, ec);
        removeStaged();
        return fail(0);
    }
    fs::rename(unfinished, journal, ec);
    if (ec) {
        fs::remove(unfinished, ec);
        removeStaged();
        return fail(0);
    }
    syncPath(folder, true);

    // The new set counts from here: what a kill leaves now, the next opening
    // finishes.
    std::set<fs::path> folders{folder};
    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        Staged& s = *m_staged[i];
        fs::rename(s.path, s.target, ec);
        if (ec) {
            m_staged.clear(); // the journal keeps them
            return fail(i);
        }
        folders.insert(s.target.parent_path());
    }
    m_staged.clear();
    for (const fs::path& f : folders)
        syncPath(f, true);
    fs::remove(journal, ec);
    syncPath(folder, true);
    return true;
}

void FileSetReplacement::cancel()
{
    removeStaged();
}

void FileSetReplacement::removeStaged()
{
    std::error_code ec;
    for (const auto& s : m_staged) {
        s->close();
        fs::remove(s->path, ec);
    }
    m_staged.clear();
}
