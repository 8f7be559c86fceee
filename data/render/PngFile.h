#pragma once

class QImage;
class QString;

// A picture written as a PNG file, whole or not at all.
namespace PngFile {

// Writes `image` to `path`, replacing what is there only once all of it is
// on the disk. False when the disk did not take it all (full, read-only, no
// such folder); nothing is left behind then, and a file that was there
// stays as it was.
bool write(const QImage& image, const QString& path);

} // namespace PngFile
