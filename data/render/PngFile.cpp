#include "data/render/PngFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSaveFile>
#include <QString>

bool PngFile::write(const QImage& image, const QString& path)
{
    // The picture is encoded in memory first: the PNG writer, stopped by a
    // write the disk does not take, leaves its row buffers behind, and a
    // picture is small next to what the program holds anyway.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    QSaveFile file(path);
    // Unbuffered, so that a write the disk does not take fails here.
    // QSaveFile's commit would not notice a last buffered write that fails
    // only when the file is closed: it would put a cut-off picture in place.
    // The flush is checked all the same.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(png) != png.size() ||
        !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
