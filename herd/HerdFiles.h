#pragma once

#include "herd/HerdTypes.h"

#include <QString>
#include <QStringList>

// The files an import of paths reads, and where each came from, for the
// command line and the program alike.
namespace HerdFiles {

// The files named, and the data files (*.bin) in the folders named, searched
// recursively, each folder's in name order. Paths that do not exist go to
// `missing`.
QStringList dataFiles(const QStringList& paths, QStringList* missing);
// A base station's repository file (DldImpID..LogID...bin in Downloads) is
// a base-station download, a file in ReadData one by cable; any other a
// file from elsewhere.
DownloadSource guessSource(const QString& path);

} // namespace HerdFiles
