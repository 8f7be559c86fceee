#include "logger/TextLog.h"
#include <QCoreApplication>

#include "logger/DataFolders.h"

#include <QDir>

TextLog::~TextLog()
{
    close();
}

QString TextLog::fileName(const QString& logName, const QString& devicePart, const QDateTime& start)
{
    return logName + QLatin1Char('_') + devicePart + timeStamp(start) + QStringLiteral(".txt");
}

QString TextLog::timeStamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd_HH'h'mm'm'ss's'"));
}

QString TextLog::eventLine(const QString& tag, const QDateTime& time, const QString& values)
{
    return tag + QStringLiteral(": ") + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           values;
}

bool TextLog::open(const DataFolders& folders, const QString& logName, const QString& devicePart,
                   const QDateTime& start)
{
    close();
    m_written = 0;
    m_failed = false;
    m_error.clear();
    QString folder = folders.folder(logName);
    if (folder.isEmpty())
        folder = QDir(folders.root()).filePath(logName); // the open below then fails
    m_path = QDir(folder).filePath(fileName(logName, devicePart, start));
    m_file.setFileName(m_path);
    // Unbuffered: a run can last for hours and end with the laptop's
    // battery, so every line goes to the disk as it is written, and a line
    // the disk does not take is known at once.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

bool TextLog::writeLine(const QString& line)
{
    if (!m_file.isOpen() || m_failed)
        return false;
    const QByteArray bytes = line.toLatin1() + "\r\n";
    // A disk that takes part of the line says why only when asked for the
    // rest.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done == bytes.size()) {
        m_written += bytes.size();
        return true;
    }
    // A full disk may have taken part of the line: the file ends with the
    // last whole one.
    m_failed = true;
    m_error = m_file.errorString();
    m_file.resize(m_written);
    m_file.close();
    if (m_written == 0)
        QFile::remove(m_path);
    return false;
}

QString TextLog::failureMessage() const
{
    return kept()
               ? QCoreApplication::translate(
                     "TextLog", "Error: Can not write the Log-file %1: %2! The lines before "
                                "are kept.")
                     .arg(QDir::toNativeSeparators(m_path), m_error)
               : QCoreApplication::translate("TextLog", "Error: Can not write the Log-file %1: %2!")
                     .arg(QDir::toNativeSeparators(m_path), m_error);
}

void TextLog::close()
{
    if (m_file.isOpen())
        m_file.close();
}
