#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

constexpr auto FittedProperty = "harvaneWindowFitted";
// The area a dialog too tall for its screen scrolls its controls in.
constexpr auto ScrollAreaName = "ScrollArea";

// The frame the window manager puts around a window, known once a window
// has been shown; until then that of another window, or a usual one.
QMargins frameOf(const QWidget* window)
{
    auto margins = [](const QWidget* w) {
        const QRect frame = w->frameGeometry();
        const QRect inner = w->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    };
    const QMargins own = margins(window);
    if (!own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && other->windowType() == Qt::Window)
            return margins(other);
    }
    return QGuiApplication::platformName() == QLatin1String("offscreen") ? QMargins()
                                                                         : QMargins(4, 30, 4, 4);
}

// Moves the dialog's controls into a scrolling area of the same dialog.
void scrollContent(QDialog* dialog)
{
    QLayout* layout = dialog->layout();
    if (layout == nullptr)
        return;
    const QList<QWidget*> children =
        dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrolledContent"));
    content->setLayout(layout); // taken from the dialog
    for (QWidget* child : children) {
        if (child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        child->setParent(content);
        child->setVisible(!hidden);
    }
    auto* area = new QScrollArea(dialog);
    area->setObjectName(QString::fromLatin1(ScrollAreaName));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    // The minimum the controls' layout gave the dialog is the content's now.
    dialog->setMinimumSize(0, 0);
    outer->activate();
    area->show();
}

void fitWindow(QWidget* window)
{
    const bool first = !window->property(FittedProperty).toBool();
    window->setProperty(FittedProperty, true);
    const QWidget* parent =
        window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    const QScreen* screen =
        parent != nullptr && parent->isVisible() ? parent->screen() : window->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const std::optional<QRect> over = parent != nullptr && parent->isVisible()
                                          ? std::optional(parent->frameGeometry())
                                          : std::nullopt;
    // Later showings keep where the user left it, on the screen; so does a
    // first one where the program placed the window. (A dialog places
    // itself over its parent, as this would, before its size is fitted.)
    const bool placed = !first || (window->testAttribute(Qt::WA_Moved) &&
                                   qobject_cast<QDialog*>(window) == nullptr);
    // Where its frame is, or would be around where it was put.
    const std::optional<QPoint> at =
        placed ? std::optional(window->geometry().topLeft() - QPoint(frame.left(), frame.top()))
               : std::nullopt;
    WindowPlacement::Fit fit =
        WindowPlacement::fit(available, frame, window->size(),
                             window->minimumSizeHint().expandedTo(window->minimumSize()), over, at);
    if (fit.scroll) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog == nullptr ||
            dialog->findChild<QScrollArea*>(QString::fromLatin1(ScrollAreaName),
                                            Qt::FindDirectChildrenOnly))
            return;
        const QSize content = dialog->sizeHint();
        scrollContent(dialog);
        // As large as the content, scroll bars included, where the screen
        // allows.
        const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        fit = WindowPlacement::fit(available, frame, content + QSize(bar + 2, bar + 2),
                                   dialog->minimumSizeHint(), over, at);
    }
    // Set as the inner rectangle: a window not yet on the screen has no
    // frame to place, and window managers differ in where they put one.
    const QRect inner(fit.position + QPoint(frame.left(), frame.top()), fit.size);
    if (inner != window->geometry())
        window->setGeometry(inner);
}

class WindowFitter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
                fitWindow(widget);
        }
        return false;
    }
};

} // namespace

WindowPlacement::Fit WindowPlacement::fit(const QRect& available, const QMargins& frame,
                                          QSize wanted, QSize minimum,
                                          const std::optional<QRect>& over,
                                          const std::optional<QPoint>& placedAt)
{
    Fit result;
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = (available.size() - extra).expandedTo(QSize(1, 1));
    minimum = minimum.expandedTo(QSize(0, 0));
    result.scroll = minimum.width() > room.width() || minimum.height() > room.height();
    result.size = wanted.boundedTo(room).expandedTo(minimum.boundedTo(room)).expandedTo({1, 1});
    const QSize outer = result.size + extra;
    QPoint at;
    if (placedAt) {
        at = *placedAt;
    } else {
        const QRect around = over.value_or(available);
        at = around.center() - QPoint(outer.width() / 2, outer.height() / 2);
    }
    // The whole frame on the screen: the right and bottom edges first, so
    // that the title bar wins where both cannot be.
    at.setX(std::min(at.x(), available.right() + 1 - outer.width()));
    at.setY(std::min(at.y(), available.bottom() + 1 - outer.height()));
    at.setX(std::max(at.x(), available.left()));
    at.setY(std::max(at.y(), available.top()));
    result.position = at;
    return result;
}

void WindowPlacement::fitWindowsOnShow(QObject* owner)
{
    qApp->installEventFilter(new WindowFitter(owner));
}
