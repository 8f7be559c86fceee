#pragma once

#include "data/DownloadArchive.h"
#include "herd/HerdTypes.h"
#include "herd/StoreLocation.h"

#include <QString>

#include <cstdint>
#include <optional>

// Stores each download the program makes in the herd store as its data file
// is written. The store is opened for each download (one connection per
// import, so the program and harvane-cli may import at once); whatever
// goes wrong, the data file stays as it was and the message says so.
class HerdArchive final : public DownloadArchive {
public:
    // `location` empty: the store could not be named, `problem` says why;
    // every download then says so and keeps its file.
    HerdArchive(std::optional<StoreLocation> location, QString problem = {});

    Outcome archive(const Download& download) override;

    // The line shown after an import of `path`: what was stored, or why not
    // (with the file kept).
    static QString outcomeText(const ImportResult& result, const QString& path);
    // The message when the download could not go into the store at all.
    static QString notStoredText(const QString& path, const QString& reason);
    // How many bytes of a logger's memory (as its status block tells) the
    // store does not hold; none when there is no store there or it cannot
    // be read.
    static std::optional<std::int64_t> bytesNotStored(const StoreLocation& location,
                                                      const QByteArray& statusBlock);

private:
    std::optional<StoreLocation> m_location;
    QString m_problem;
};
