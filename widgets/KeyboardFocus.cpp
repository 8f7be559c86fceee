#include "widgets/KeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// Watches the focus while a button's action runs. When the action greys the
// button while it has the focus, Qt passes the focus on as Tab would, to
// whatever comes next - often a field. The watch keeps it on the window
// itself instead, so that where the focus goes from there is a choice: a
// click, or the program putting it on a field whose value breaks its rule.
class FocusWatch final : public QObject {
public:
    explicit FocusWatch(QAbstractButton* button) : m_button(button), m_window(button->window())
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (old == m_button && !m_button.isNull() && !m_button->isEnabled() && now != nullptr &&
                now != m_window && now->window() == m_window)
                m_window->setFocus(Qt::OtherFocusReason);
        });
    }
    ~FocusWatch() override { qApp->removeEventFilter(this); }
    FocusWatch(const FocusWatch&) = delete;
    FocusWatch& operator=(const FocusWatch&) = delete;

    // The widget the focus was put on by choice, while it still has it.
    [[nodiscard]] bool chosenStillFocused() const
    {
        return !m_chosen.isNull() && m_chosen->hasFocus();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType() || watched == m_window)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != m_window)
            return false;
        switch (static_cast<const QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            m_chosen = widget;
        }
        return false;
    }

private:
    QPointer<QAbstractButton> m_button;
    QWidget* m_window;
    QPointer<QWidget> m_chosen;
};

// The first control after `from` that Tab reaches.
void focusNextAfter(QWidget* from)
{
    for (QWidget* w = from->nextInFocusChain(); w != nullptr && w != from;
         w = w->nextInFocusChain()) {
        if (w->window() == from->window() && w != from->window() && w->isEnabled() &&
            w->isVisible() && (w->focusPolicy() & Qt::TabFocus) != 0) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

void KeyboardFocus::makeDisplayField(QLineEdit* field)
{
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
}

void KeyboardFocus::connectKeepingFocus(QAbstractButton* button, std::function<void()> action)
{
    QObject::connect(
        button, &QAbstractButton::clicked, button, [button, action = std::move(action)] {
            const bool hadFocus = button->hasFocus();
            const QPointer<QAbstractButton> guard(button);
            QWidget* window = button->window();
            bool chosen = false;
            {
                const FocusWatch watch(button);
                action();
                chosen = watch.chosenStillFocused();
            }
            // The dialog may be gone (closed inside a run).
            if (guard.isNull() || !hadFocus || chosen || !button->isVisible() || button->hasFocus())
                return;
            if (button->isEnabled())
                button->setFocus(Qt::OtherFocusReason);
            else if (QApplication::focusWidget() == window)
                focusNextAfter(button); // never left on nothing visible
        });
}
