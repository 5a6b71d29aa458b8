#pragma once
// The widgets behind the start-up logic: PANEL_MAIN (with PANEL_PROGRESS as
// its child), the check marks, the setup dialogs and the event loop's end.

#include <QPointer>

#include "app/core/shell_view.h"
#include "app/ui/main_window.h"

namespace dlv {

class QtPlatform;

class QtShellView final : public ShellView {
  public:
    // platform: gets PANEL_MAIN as the parent of its pop-ups and creates
    // PANEL_PROGRESS in it; may be nullptr (tests with the scripted platform).
    // Installs the program's wheel guard (app/ui/wheel_guard.h).
    explicit QtShellView(QtPlatform* platform);
    ~QtShellView() override;

    void showMainPanels() override;
    void destroyMainPanels() override;
    void setInterfaceChecks(bool gpib) override;
    int runGpibSetup() override;
    int runRs232Setup() override;
    void endEventLoop() override;
    void connectionChanged() override;

    MainWindow* mainWindow() const { return main_; }
    // How often the event loop was asked to end (tests without a loop).
    int endRequests() const { return endRequests_; }

  private:
    QtPlatform* platform_;
    QPointer<MainWindow> main_;
    int endRequests_ = 0;
};

}  // namespace dlv
