#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

// The data file of a download that is still running, kept on disk as the
// bytes come. It is a valid data file at every moment that matters:
// signature, header, and the data so far, with the header's used-memory
// field saying how many bytes that is. A crash, a power loss or a pulled
// plug three hours into a full memory then keeps those three hours, and a
// disk that fills up keeps what fitted, counted. A download that ends is
// completed in place and renamed to its real name: the data are never
// copied, so a download never needs its size twice on the disk.
class PartialDataFile {
public:
    PartialDataFile() = default;
    ~PartialDataFile();

    PartialDataFile(const PartialDataFile&) = delete;
    PartialDataFile& operator=(const PartialDataFile&) = delete;

    // "Cow12.bin" -> "Cow12-partial.bin", beside it; with a number above 1
    // "Cow12-partial_2.bin", for when that name is taken.
    static QString pathFor(const QString& finalPath, int number = 1);

    // Creates the file with the 72-byte header and no data yet. A file that
    // is already there is never touched: false then.
    bool begin(const QString& path, const QByteArray& header);
    // Adds data. What the disk does not take is left out, and the header
    // then counts what it took; false from then on.
    bool append(const char* data, std::size_t size);
    // Brings the count in the header up to date and puts everything on the disk.
    void checkpoint();
    // Fills the data up to `total` bytes with `fill`, makes the header count
    // them, puts the file on the disk and closes it: a whole data file under
    // this name, to be renamed. When the disk cannot take that, the file is
    // left as it was before (what arrived, counted), closed, and false.
    bool complete(std::uint32_t total, std::uint8_t fill);
    // Closes the file, counting what it holds, and leaves it where it is.
    void keep();

    [[nodiscard]] bool isOpen() const { return m_file.isOpen(); }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] QString path() const { return m_file.fileName(); }
    // Data bytes in the file (and counted once it is checkpointed).
    [[nodiscard]] std::uint32_t dataBytes() const { return m_dataBytes; }
    // Why the last write failed, in the system's words.
    [[nodiscard]] QString errorString() const { return m_error; }

private:
    bool writeCount(std::uint32_t count);
    qint64 writeAll(const char* data, qint64 size);
    void sync();
    void fail();

    QFile m_file;
    std::uint32_t m_dataBytes = 0;
    bool m_failed = false;
    QString m_error;
};
