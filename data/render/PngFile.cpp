#include "data/render/PngFile.h"

#include <QImage>
#include <QSaveFile>
#include <QString>

bool PngFile::write(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    // Unbuffered, so that a write the disk does not take fails where the
    // PNG writer sees it. QSaveFile's commit would not notice a last
    // buffered write that fails only when the file is closed: it would
    // put a cut-off picture in place. The flush is checked all the same.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !image.save(&file, "PNG") ||
        !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
