#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

// A small disk of its own (a tmpfs) over a folder, for as long as the object
// lives: what a program writes below the folder meets a real full disk. It is
// mounted in a mount namespace of the calling thread's own, so that no other
// program sees it and nothing stays mounted when a test dies. Needs the
// right to mount (root, or a user namespace); mounted() says whether it
// worked, reason() why not.
class SmallDisk {
public:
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
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        if (::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) != 0) {
            m_reason = QStringLiteral("tmpfs cannot be mounted: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
#else
        Q_UNUSED(kib);
        m_reason = QStringLiteral("small disks are made with Linux's tmpfs");
#endif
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
    [[nodiscard]] QString reason() const
    {
        return m_reason;
    }

    // Fills the disk with a file of its own until only `freeBytes` (whole
    // pages of 4 KiB) are left. False when it could not.
    bool fillLeaving(qint64 freeBytes)
    {
#ifdef Q_OS_LINUX
        const QByteArray path = m_folder + "/.filler";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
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
    QByteArray m_folder;
    QString m_reason;
    bool m_mounted = false;
};

// Skips the test, saying why, when the disk could not be made.
#define REQUIRE_SMALL_DISK(disk)                                                                   \
    do {                                                                                           \
        if (!(disk).mounted())                                                                     \
            GTEST_SKIP() << "needs a small disk of its own: " << (disk).reason().toStdString();    \
    } while (false)
