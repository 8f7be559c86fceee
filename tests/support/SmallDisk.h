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
#include <string>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

// A real, small file system for one test: a tmpfs of the size asked for,
// mounted on a scratch folder and gone with this object. A disk that fills
// up, or one that cannot be written at all, behaves here as it does on a
// full USB stick or a read-only card. Mounting takes root (or a test run
// under `unshare -rm`); where it cannot be done, `reasonUnavailable()` says
// why and the test skips.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes, bool readOnly = false)
    {
#ifdef Q_OS_LINUX
        if (!m_dir.isValid()) {
            m_reason = "no scratch folder for the mount point";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        const QByteArray target = QFile::encodeName(m_dir.path());
        if (::mount("tmpfs", target.constData(), "tmpfs",
                    readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL,
                    options.constData()) != 0) {
            m_reason = std::string("cannot mount a tmpfs here (") + std::strerror(errno) +
                       "); run the tests as root or under `unshare -rm`";
            return;
        }
        m_mounted = true;
#else
        (void)bytes;
        (void)readOnly;
        m_reason = "small file systems are made with a Linux tmpfs";
#endif
    }
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the disk is there.
    [[nodiscard]] const std::string& reasonUnavailable() const
    {
        return m_reason;
    }
    [[nodiscard]] QString path() const
    {
        return m_dir.path();
    }
    [[nodiscard]] QString filePath(const QString& name) const
    {
        return m_dir.filePath(name);
    }
    // What the disk still takes.
    [[nodiscard]] qint64 freeBytes() const
    {
        QStorageInfo storage(m_dir.path());
        storage.refresh();
        return storage.bytesAvailable();
    }
    // Fills the disk with a file of its own until `leave` bytes are free.
    void fillLeaving(qint64 leave) const
    {
        QFile filler(m_dir.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, '\0');
        for (qint64 free = freeBytes(); free > leave; free = freeBytes()) {
            if (filler.write(block.constData(), std::min<qint64>(block.size(), free - leave)) <= 0)
                return;
        }
    }

private:
    QTemporaryDir m_dir;
    std::string m_reason;
    bool m_mounted = false;
};
