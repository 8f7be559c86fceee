#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

// A real, small file system for one test: a tmpfs of the size asked for,
// gone with this object. A disk that fills up, or one that cannot be written
// at all, behaves here as it does on a full USB stick or a read-only card.
//
// Two ways to make one:
// - SmallDisk(bytes[, readOnly]) mounts on a scratch folder of its own
//   (path(), filePath()); programs the test starts see it too.
// - SmallDisk(folder, kib) mounts over a folder the test already uses, in a
//   mount namespace of the calling thread's own, so that nothing else sees it
//   and nothing stays mounted when a test dies.
// Mounting takes root (or a test run under `unshare -rm`); where it cannot be
// done, mounted() is false and reason() says why, and the test skips.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes, bool readOnly = false)
        : m_scratch(std::make_unique<QTemporaryDir>())
    {
        if (!m_scratch->isValid()) {
            m_reason = QStringLiteral("no scratch folder for the mount point");
            return;
        }
        m_folder = QFile::encodeName(m_scratch->path());
        mountTmpfs("size=" + QByteArray::number(bytes) + ",mode=0755", readOnly);
    }

    SmallDisk(const QString& folder, int kib) : m_folder(QFile::encodeName(folder))
    {
#ifdef Q_OS_LINUX
        if (::unshare(CLONE_NEWNS) != 0) {
            m_reason = QStringLiteral("no mount namespace of its own: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        // What is mounted here stays here.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_reason = QStringLiteral("mounts cannot be made private: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
#endif
        mountTmpfs("size=" + QByteArray::number(kib) + "k", false);
    }

    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    [[nodiscard]] bool mounted() const
    {
        return m_mounted;
    }
    // Why the disk could not be made; empty when it is there.
    [[nodiscard]] QString reason() const
    {
        return m_reason;
    }
    [[nodiscard]] std::string reasonUnavailable() const
    {
        return m_reason.toStdString();
    }
    [[nodiscard]] QString path() const
    {
        return QFile::decodeName(m_folder);
    }
    [[nodiscard]] QString filePath(const QString& name) const
    {
        return QDir(path()).filePath(name);
    }
    // What the disk still takes.
    [[nodiscard]] qint64 freeBytes() const
    {
        QStorageInfo storage(path());
        storage.refresh();
        return storage.bytesAvailable();
    }

    // Fills the disk with a file of its own until only `freeBytes` (whole
    // pages of 4 KiB) are left. False when it could not.
    bool fillLeaving(qint64 freeBytes) const
    {
#ifdef Q_OS_LINUX
        const QByteArray file = m_folder + "/.filler";
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray page(4096, 'x');
        while (::write(fd, page.constData(), static_cast<std::size_t>(page.size())) > 0) {
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const bool ok = size >= freeBytes && ::ftruncate(fd, size - freeBytes) == 0;
        ::close(fd);
        return ok;
#else
        Q_UNUSED(freeBytes);
        return false;
#endif
    }

private:
    void mountTmpfs(const QByteArray& options, bool readOnly)
    {
#ifdef Q_OS_LINUX
        if (::mount("tmpfs", m_folder.constData(), "tmpfs",
                    readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL,
                    options.constData()) != 0) {
            m_reason = QStringLiteral("cannot mount a tmpfs here (%1); run the tests as root or "
                                      "under `unshare -rm`")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
#else
        Q_UNUSED(options);
        Q_UNUSED(readOnly);
        m_reason = QStringLiteral("small file systems are made with a Linux tmpfs");
#endif
    }

    std::unique_ptr<QTemporaryDir> m_scratch;
    QByteArray m_folder;
    QString m_reason;
    bool m_mounted = false;
};

// Skips the test, saying why, when the disk could not be made.
#define REQUIRE_SMALL_DISK(disk)                                                                   \
    do {                                                                                           \
        if (!(disk).mounted())                                                                     \
            GTEST_SKIP() << "needs a small disk of its own: " << (disk).reasonUnavailable();       \
    } while (false)
