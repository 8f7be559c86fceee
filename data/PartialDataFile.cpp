#include "data/PartialDataFile.h"

#include "data/DataDocument.h"
#include "data/DataFile.h"

#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The used-memory field: header offset 20, after the 9-byte signature.
constexpr qint64 CountOffset = DataFile::SignatureSize + 20;
constexpr qint64 DataOffset = DataFile::SignatureSize + DataDocument::HeaderSize;

} // namespace

PartialDataFile::~PartialDataFile()
{
    keep();
}

QString PartialDataFile::pathFor(const QString& finalPath, int number)
{
    const QFileInfo info(finalPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = finalPath.left(finalPath.size() - name.size());
    const QString suffix = number > 1 ? QStringLiteral("_%1").arg(number) : QString();
    return folder + base + QStringLiteral("-partial") + suffix + QStringLiteral(".bin");
}

bool PartialDataFile::begin(const QString& path, const QByteArray& header)
{
    keep();
    m_file.setFileName(path);
    m_dataBytes = 0;
    m_failed = false;
    m_error.clear();
    // Unbuffered: a write that the disk only partly takes says how much it
    // took, and that much is what the header will count.
    if (header.size() != static_cast<qsizetype>(DataDocument::HeaderSize) ||
        !m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    const bool written =
        m_file.write(reinterpret_cast<const char*>(DataFile::Signature.data()),
                     DataFile::SignatureSize) == static_cast<qint64>(DataFile::SignatureSize) &&
        m_file.write(header) == header.size() && writeCount(0);
    if (!written) {
        // Not even the header fits: no file that looks like a download.
        m_error = m_file.errorString();
        m_file.close();
        QFile::remove(path);
        return false;
    }
    sync();
    return true;
}

bool PartialDataFile::append(const char* data, std::size_t size)
{
    if (!m_file.isOpen() || m_failed)
        return false;
    if (size == 0)
        return true;
    const qint64 written = writeAll(data, static_cast<qint64>(size));
    m_dataBytes += static_cast<std::uint32_t>(written);
    if (written != static_cast<qint64>(size)) {
        // The disk is full (or gone): what it took stays, counted now, so
        // that the file says the truth even if the program is killed next.
        fail();
        checkpoint();
        return false;
    }
    return true;
}

void PartialDataFile::checkpoint()
{
    if (!m_file.isOpen())
        return;
    // Data first, then the count that covers them: a crash between the two
    // leaves a file that counts fewer bytes than it holds, never more. The
    // count overwrites bytes that are there, so it goes in on a full disk too.
    sync();
    writeCount(m_dataBytes);
    sync();
}

bool PartialDataFile::complete(std::uint32_t total, std::uint8_t fill)
{
    if (!m_file.isOpen())
        return false;
    if (!m_failed && total > m_dataBytes) {
        const QByteArray block(
            static_cast<qsizetype>(std::min<std::uint32_t>(total - m_dataBytes, 64 * 1024)),
            static_cast<char>(fill));
        std::uint32_t filled = m_dataBytes;
        while (filled < total) {
            const qint64 size = std::min<qint64>(block.size(), total - filled);
            if (writeAll(block.constData(), size) != size) {
                fail();
                break;
            }
            filled += static_cast<std::uint32_t>(size);
        }
    }
    if (m_failed) {
        // Back to what arrived, so that nothing unreceived looks received.
        m_file.resize(DataOffset + m_dataBytes);
        keep();
        return false;
    }
    sync();
    const bool counted = writeCount(total);
    sync();
    if (!counted) {
        fail();
        keep();
        return false;
    }
    m_file.close();
    return true;
}

void PartialDataFile::keep()
{
    if (!m_file.isOpen())
        return;
    checkpoint();
    m_file.close();
}

bool PartialDataFile::writeCount(std::uint32_t count)
{
    const qint64 end = m_file.pos();
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    const bool written = m_file.seek(CountOffset) && m_file.write(bytes, 4) == 4;
    m_file.seek(end);
    return written;
}

qint64 PartialDataFile::writeAll(const char* data, qint64 size)
{
    // A disk that is nearly full takes part of a write and says nothing;
    // the next write then fails with the reason.
    qint64 done = 0;
    while (done < size) {
        const qint64 written = m_file.write(data + done, size - done);
        if (written <= 0)
            break;
        done += written;
    }
    return done;
}

void PartialDataFile::sync()
{
#ifdef Q_OS_WIN
    _commit(m_file.handle());
#else
    ::fsync(m_file.handle());
#endif
}

void PartialDataFile::fail()
{
    m_failed = true;
    if (m_error.isEmpty())
        m_error = m_file.errorString();
}
