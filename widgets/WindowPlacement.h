#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QObject;

// Every window of the program on the screen it opens on: no larger than
// what the screen leaves free (panels and task bars excluded), its frame
// included, and placed where all of it can be seen - the Data Explorer on a
// 1366x768 laptop, the help window on a 1920x1080 one. A dialog whose
// controls need more height than the screen has scrolls its content, so that
// Exit is always within reach.
namespace WindowPlacement {

struct Fit {
    QPoint position; // of the frame's top left corner, as QWidget::move() takes it
    QSize size;      // without the frame, as QWidget::resize() takes it
    bool scroll = false;
};

// Where a window of size `wanted` goes in `available`, given its `frame` and
// its `minimum` size: shrunk to fit (not below its minimum, unless even that
// does not fit: then `scroll`), at `placedAt` (a frame position) when it has
// been placed, else centred over `over` (the frame of the window it belongs
// to) or the screen; always with its whole frame inside `available`.
Fit fit(const QRect& available, const QMargins& frame, QSize wanted, QSize minimum,
        const std::optional<QRect>& over, const std::optional<QPoint>& placedAt);

// From now on, fits each window the program shows: on its first showing as
// above, later ones only kept on the screen (the user may have moved it).
// Works while `owner` lives.
void fitWindowsOnShow(QObject* owner);

} // namespace WindowPlacement
