#include "app/CommandLinePaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Name = CommandLinePaths::Name;
using Names = CommandLinePaths::Names;

const Name* findRenamed(const Names& names, const QString& path)
{
    const auto found = std::find_if(names.begin(), names.end(), [&path](const Name& name) {
        return name.renamed && name.path == path;
    });
    return found == names.end() ? nullptr : &*found;
}

// The names of `names` in `text` replaced by what `replacement` gives for
// them, longest first, and only where a name ends (not "/fd/5" in "/fd/50").
template <typename Text, typename Key, typename Value>
Text replaceNames(Text text, const Names& names, Key key, Value replacement)
{
    std::vector<const Name*> order;
    for (const Name& name : names)
        order.push_back(&name);
    std::sort(order.begin(), order.end(),
              [](const Name* a, const Name* b) { return a->path.size() > b->path.size(); });
    for (const Name* name : order) {
        const auto from = key(*name);
        const auto to = replacement(*name);
        qsizetype at = 0;
        while ((at = text.indexOf(from, at)) >= 0) {
            const qsizetype end = at + from.size();
            if (end < text.size() && text.at(end) >= '0' && text.at(end) <= '9') {
                at = end;
                continue;
            }
            text.replace(at, from.size(), to);
            at += to.size();
        }
    }
    return text;
}

#ifdef Q_OS_UNIX
// The file system as the command line's names need it: a name that is not
// UTF-8 is looked at and renamed to by its bytes.
class NamedFileSystem final : public FileSystemAccess {
public:
    explicit NamedFileSystem(std::shared_ptr<const Names> names) : m_names(std::move(names)) {}

    [[nodiscard]] bool exists(const QString& path) const override
    {
        const Name* name = findRenamed(*m_names, path);
        if (name == nullptr)
            return FileSystemAccess::exists(path);
        struct stat status {};
        return ::lstat(name->system.constData(), &status) == 0;
    }
    MoveResult move(const QString& from, const QString& to, bool replace) override
    {
        const Name* name = findRenamed(*m_names, to);
        if (name == nullptr)
            return FileSystemAccess::move(from, to, replace);
        return moveBytes(QFile::encodeName(from), name->system, replace);
    }

private:
    std::shared_ptr<const Names> m_names;
};

QByteArray currentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? QByteArray(buffer) : QByteArray(".");
}

QByteArray absolute(const QByteArray& bytes)
{
    if (bytes.startsWith('/'))
        return bytes;
    QByteArray folder = currentFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + bytes;
}

// mkdir -p, by bytes.
bool makeFolders(const QByteArray& path)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0777);
    return ::mkdir(path.constData(), 0777) == 0 || errno == EEXIST;
}
#endif

} // namespace

CommandLinePaths::CommandLinePaths(QStringList arguments, QList<QByteArray> native)
    : m_arguments(std::move(arguments)), m_native(std::move(native)),
      m_names(std::make_shared<Names>())
{
#ifdef Q_OS_UNIX
    m_fileSystem = std::make_shared<NamedFileSystem>(m_names);
#else
    m_fileSystem = std::make_shared<FileSystemAccess>();
#endif
}

CommandLinePaths::~CommandLinePaths()
{
#ifdef Q_OS_UNIX
    for (const int descriptor : m_descriptors)
        ::close(descriptor);
#endif
}

bool CommandLinePaths::needsBytes(const QByteArray& bytes, const QString& decoded)
{
#ifdef Q_OS_UNIX
    return !bytes.isEmpty() && QFile::encodeName(decoded) != bytes;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(decoded);
    return false; // names are UTF-16 there, and Qt keeps them whole
#endif
}

QByteArray CommandLinePaths::optionBytes(const QStringList& names, const QString& value) const
{
    QByteArray found = QFile::encodeName(value);
    if (m_native.size() != m_arguments.size())
        return found;
    for (qsizetype i = 1; i < m_arguments.size(); ++i) {
        const QString& argument = m_arguments[i];
        for (const QString& name : names) {
            for (const QString& dashes : {QStringLiteral("-"), QStringLiteral("--")}) {
                const QString option = dashes + name;
                if (argument == option && i + 1 < m_arguments.size() && m_arguments[i + 1] == value)
                    found = m_native[i + 1];
                // The option's name is plain ASCII: its bytes are its characters.
                if (argument == option + QLatin1Char('=') + value)
                    found = m_native[i].mid(option.size() + 1);
            }
        }
    }
    return found;
}

QByteArray CommandLinePaths::argumentBytes(const QString& value) const
{
    if (m_native.size() == m_arguments.size()) {
        for (qsizetype i = 1; i < m_arguments.size(); ++i) {
            if (m_arguments[i] == value)
                return m_native[i];
        }
    }
    return QFile::encodeName(value);
}

QString CommandLinePaths::keep(int descriptor, const QByteArray& given)
{
    m_descriptors.push_back(descriptor);
    const QString path =
        QStringLiteral("/proc/%1/fd/%2").arg(QCoreApplication::applicationPid()).arg(descriptor);
    m_names->push_back({path, QFile::encodeName(path), given, QFile::decodeName(given), false});
    return path;
}

std::optional<QString> CommandLinePaths::folder(const QByteArray& bytes, const QString& decoded,
                                                bool create)
{
    if (!needsBytes(bytes, decoded))
        return decoded;
    return reachFolder(bytes, create);
}

std::optional<QString> CommandLinePaths::file(const QByteArray& bytes, const QString& decoded)
{
    if (!needsBytes(bytes, decoded))
        return decoded;
    return reachFile(bytes);
}

std::optional<QString> CommandLinePaths::existing(const QByteArray& bytes, const QString& decoded)
{
    if (!needsBytes(bytes, decoded))
        return decoded;
    return reachExisting(bytes);
}

#ifdef Q_OS_UNIX
std::optional<QString> CommandLinePaths::reachFolder(const QByteArray& bytes, bool create)
{
    const QByteArray path = absolute(bytes);
    if (create)
        makeFolders(path);
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    return keep(descriptor, path);
}

std::optional<QString> CommandLinePaths::reachFile(const QByteArray& bytes)
{
    const QByteArray path = absolute(bytes);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folderBytes = slash == 0 ? QByteArray("/") : path.left(slash);
    const QByteArray leaf = path.mid(slash + 1);
    const auto folderPath = folder(folderBytes, QFile::decodeName(folderBytes), false);
    if (!folderPath)
        return std::nullopt;
    const QString leafName = QFile::decodeName(leaf);
    const QString qtPath = *folderPath + QLatin1Char('/') + leafName;
    if (QFile::encodeName(leafName) == leaf)
        return qtPath;
    // Qt cannot name it: written beside it, then renamed to its bytes.
    m_names->push_back(
        {qtPath, QFile::encodeName(*folderPath) + '/' + leaf, path, QFile::decodeName(path), true});
    return qtPath;
}

std::optional<QString> CommandLinePaths::reachExisting(const QByteArray& bytes)
{
    const QByteArray path = absolute(bytes);
    const QByteArray leaf = path.mid(path.lastIndexOf('/') + 1);
    if (QFile::encodeName(QFile::decodeName(leaf)) == leaf)
        return reachFile(bytes);
    // Opened again through the descriptor, with what the reader asks for.
    const int descriptor = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    return keep(descriptor, path);
}
#else
// Names are UTF-16 there, and Qt keeps them whole: nothing is reached by bytes.
std::optional<QString> CommandLinePaths::reachFolder(const QByteArray& bytes, bool)
{
    return QFile::decodeName(bytes);
}

std::optional<QString> CommandLinePaths::reachFile(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

std::optional<QString> CommandLinePaths::reachExisting(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}
#endif

std::optional<QString> CommandLinePaths::folderOption(const QStringList& names,
                                                      const QString& value, bool create)
{
    return folder(optionBytes(names, value), value, create);
}

std::optional<QString> CommandLinePaths::fileOption(const QStringList& names, const QString& value)
{
    return file(optionBytes(names, value), value);
}

std::optional<QString> CommandLinePaths::existingOption(const QStringList& names,
                                                        const QString& value)
{
    return existing(optionBytes(names, value), value);
}

bool CommandLinePaths::isRenamedName(const QString& path) const
{
    return findRenamed(*m_names, path) != nullptr;
}

bool CommandLinePaths::writeFile(const QString& path,
                                 const std::function<bool(const QString&)>& write) const
{
    if (!isRenamedName(path))
        return write(path);
    const QString staged = QFileInfo(path).path() +
                           QStringLiteral("/.harvane-%1-").arg(QCoreApplication::applicationPid()) +
                           QFileInfo(path).fileName().toUtf8().toHex().left(16);
    if (!write(staged)) {
        QFile::remove(staged);
        return false;
    }
    if (m_fileSystem->move(staged, path, true) != FileSystemAccess::MoveResult::Moved) {
        QFile::remove(staged);
        return false;
    }
    return true;
}

QString CommandLinePaths::shown(const QString& text) const
{
    return replaceNames(
        text, *m_names, [](const Name& name) { return name.path; },
        [](const Name& name) { return name.shown; });
}

QByteArray CommandLinePaths::printable(const QString& text) const
{
    return replaceNames(
        text.toLocal8Bit(), *m_names, [](const Name& name) { return name.path.toLocal8Bit(); },
        [](const Name& name) { return name.given; });
}
