#include "herd/HerdFiles.h"

#include "data/ReadDataProcedure.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace HerdFiles {

namespace {

// The folder the base station's repository files are kept in.
constexpr auto RepositoryFolder = "Downloads";

} // namespace

QStringList dataFiles(const QStringList& paths, QStringList* missing)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(path, {QStringLiteral("*.bin"), QStringLiteral("*.BIN")},
                            QDir::Files | QDir::Readable,
                            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (it.hasNext())
                found << it.next();
            found.sort();
            found.removeDuplicates();
            files << found;
        } else if (info.exists()) {
            files << path;
        } else if (missing != nullptr) {
            *missing << path;
        }
    }
    return files;
}

DownloadSource guessSource(const QString& path)
{
    static const QRegularExpression repository(QStringLiteral(R"(^DldImpID\d+LogID\d+\.bin$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QFileInfo info(path);
    if (repository.match(info.fileName()).hasMatch() &&
        info.dir().dirName() == QLatin1String(RepositoryFolder))
        return DownloadSource::BaseStation;
    if (info.dir().dirName() == QLatin1String(ReadDataProcedure::FolderName))
        return DownloadSource::Cable;
    return DownloadSource::File;
}

} // namespace HerdFiles
