#pragma once

#include <functional>

class QAbstractButton;
class QLineEdit;

// Keyboard use of the device dialogs.
namespace KeyboardFocus {

// A field that only shows a value: read-only, and passed by Tab, which goes
// from one thing to change or press to the next. A click still puts the
// cursor in it, to select and copy the value (and F1 explains it).
void makeDisplayField(QLineEdit* field);

// Runs `action` when `button` is clicked. An action disables the dialog's
// buttons while it runs, which sends the keyboard focus elsewhere (to
// whatever Tab reaches next); when it is over, the focus goes back to the
// button it started from - also when that button's caption changed meanwhile
// (Start / Stop) - unless the user has put it into a field to type in.
void connectKeepingFocus(QAbstractButton* button, std::function<void()> action);

} // namespace KeyboardFocus
