#include "cli/CommandLineFile.h"

#include "data/CsvExport.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The byte form of CsvExport::exportPath: Cow12.bin -> Cow12BT.csv.
QByteArray nativeExportPath(const QByteArray& dataPath, const char* kind)
{
    const qsizetype slash = dataPath.lastIndexOf('/');
    const QByteArray folder = dataPath.left(slash + 1);
    const QByteArray name = dataPath.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name;
    return folder + base + kind + ".csv";
}

} // namespace

CommandLineFile::CommandLineFile(QByteArray nativeName, QString decoded)
    : m_native(std::move(nativeName)), m_decoded(std::move(decoded))
{
#ifdef Q_OS_UNIX
    if (needsBytes()) {
        // Not blocking: a pipe under that name must be refused, not waited on.
        m_fileFd = ::open(m_native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat status {};
        if (m_fileFd >= 0 && (::fstat(m_fileFd, &status) != 0 || !S_ISREG(status.st_mode))) {
            ::close(m_fileFd);
            m_fileFd = -1;
        }
    }
#endif
}

CommandLineFile::~CommandLineFile()
{
#ifdef Q_OS_UNIX
    if (m_fileFd >= 0)
        ::close(m_fileFd);
#endif
}

QByteArray CommandLineFile::nativeArgument(const QList<QByteArray>& nativeArguments,
                                           const QString& decoded)
{
    for (const QByteArray& argument : nativeArguments) {
        if (QFile::decodeName(argument) == decoded)
            return argument;
    }
    return QFile::encodeName(decoded);
}

bool CommandLineFile::needsBytes() const
{
#ifdef Q_OS_UNIX
    return !m_native.isEmpty() && QFile::encodeName(m_decoded) != m_native;
#else
    return false; // names are UTF-16 there, and Qt keeps them whole
#endif
}

QString CommandLineFile::readablePath() const
{
    if (!needsBytes())
        return m_decoded;
    // An absent file keeps its (marked) name, so the message names it.
    return m_fileFd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(m_fileFd) : m_decoded;
}

bool CommandLineFile::writeExports(const DataDocument& document, CivilTime pcClock,
                                   QStringList* written, QString* error)
{
    if (!needsBytes()) {
        const QString records = CsvExport::exportPath(m_decoded, QStringLiteral("BT"));
        const QString groups = CsvExport::exportPath(m_decoded, QStringLiteral("HB"));
        if (!CsvExport::write(document, records, groups, pcClock, error))
            return false;
        *written = {records, groups};
        return true;
    }
#ifdef Q_OS_UNIX
    // By their bytes, replaced as a pair as every export is.
    const QByteArray records = nativeExportPath(m_native, "BT");
    const QByteArray groups = nativeExportPath(m_native, "HB");
    if (!CsvExport::write(document, std::filesystem::path(records.toStdString()),
                          std::filesystem::path(groups.toStdString()), pcClock, error))
        return false;
    *written = {QFile::decodeName(records), QFile::decodeName(groups)};
    return true;
#else
    return false;
#endif
}
