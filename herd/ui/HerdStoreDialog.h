#pragma once

#include "herd/HerdSettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class UserPrompts;

// Herd > Store...: which store is in use (a SQLite file, or a server's URL
// without its password), another to use (a file, or postgresql://...),
// tried before it is kept, and whether each download is stored.
class HerdStoreDialog final : public QDialog {
    Q_OBJECT
public:
    HerdStoreDialog(HerdSettings& settings, UserPrompts& prompts, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* urlEdit() const { return m_url; }
    [[nodiscard]] QCheckBox* importBox() const { return m_import; }
    [[nodiscard]] QLabel* currentLabel() const { return m_current; }

    // Tries the store the field names; keeps it (and the check box) when it
    // opens. False, with the message shown, when not.
    bool apply();
    void accept() override;

    // Asks for a SQLite file; empty when cancelled. The platform's dialog
    // when unset.
    std::function<QString(const QString& suggestion)> chooseFile;

private:
    void showCurrent();

    HerdSettings& m_settings;
    UserPrompts& m_prompts;
    QLabel* m_current = nullptr;
    QLineEdit* m_url = nullptr;
    QCheckBox* m_import = nullptr;
};
