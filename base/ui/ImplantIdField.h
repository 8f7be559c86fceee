#pragma once

#include <QLineEdit>

#include <functional>

class UserPrompts;

// "Pick Implant ID:": the implant whose logger the base station is to reach.
// It holds an integer; only its low eight bits go to the base station.
class ImplantIdField final : public QLineEdit {
    Q_OBJECT
public:
    explicit ImplantIdField(QWidget* parent = nullptr);

    // The integer in the field. Anything else brings "Enter an integer." and
    // gives the previous value, which the field shows again.
    int take(UserPrompts& prompts);
    // Shows `value` and makes it the one given back for a field that holds
    // no integer.
    void setValue(int value);
    // Told of every value taken, to remember the last one used.
    void setTakenHandler(std::function<void(int)> handler) { m_taken = std::move(handler); }

private:
    int m_value = 0;
    std::function<void(int)> m_taken;
};
