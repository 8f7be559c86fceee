#pragma once

#include "base/ReportWatch.h"
#include "base/ReportWatchView.h"
#include "link/DeviceContext.h"
#include "widgets/ExitGuardedDialog.h"
#include "widgets/LiveLogControls.h"

#include <memory>

class QPushButton;

// "Implant Surveillance": what the base station hears from implants, body
// temperatures and switching on and off, listed and logged to "ImplantLog".
class COmbrelRepeaterImplantSurveillanceDlg final : public ExitGuardedDialog,
                                                    private ReportWatchView {
    Q_OBJECT
public:
    explicit COmbrelRepeaterImplantSurveillanceDlg(DeviceContext context,
                                                   QWidget* parent = nullptr);
    ~COmbrelRepeaterImplantSurveillanceDlg() override;

    [[nodiscard]] ReportWatch& watch() { return *m_watch; }

private:
    void setControlsEnabled(bool enabled) override;
    void setCaption(const QString& caption) override;
    void setAnimation(bool running) override;
    void appendLine(const QString& line) override;

    std::unique_ptr<ReportWatch> m_watch;
    LiveLogControls m_controls;
    QPushButton* m_exit = nullptr;
    QPushButton* m_cancel = nullptr;
};
