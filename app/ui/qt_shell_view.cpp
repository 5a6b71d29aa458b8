#include "app/ui/qt_shell_view.h"

#include <QCoreApplication>
#include <QThread>

#include "app/core/link.h"
#include "app/ui/qt_platform.h"
#include "app/ui/setup_dialogs.h"
#include "app/ui/wheel_guard.h"

namespace dlv {

QtShellView::QtShellView(QtPlatform* platform) : platform_(platform) {
    InstallWheelGuard();
}

QtShellView::~QtShellView() {
    destroyMainPanels();
}

void QtShellView::showMainPanels() {
    // Start-up runs on the link's thread; the widgets live on the window's.
    if (!OnWindowThread()) return OnWindow([this] { showMainPanels(); });
    if (main_ == nullptr) main_ = new MainWindow;
    if (platform_ != nullptr) {
        platform_->setDialogParent(main_);
        platform_->createProgressPanel(main_);
    }
    main_->show();
}

void QtShellView::destroyMainPanels() {
    if (!OnWindowThread()) return OnWindow([this] { destroyMainPanels(); });
    // Child panels (the progress panel among them) go with it.
    delete main_.data();
    main_ = nullptr;
}

void QtShellView::setInterfaceChecks(bool gpib) {
    if (!OnWindowThread()) return OnWindow([&] { setInterfaceChecks(gpib); });
    if (main_ != nullptr) main_->setInterfaceChecks(gpib);
}

int QtShellView::runGpibSetup() {
    if (!OnWindowThread()) return OnWindowValue<int>([this] { return runGpibSetup(); });
    return RunGpibSetup(main_);
}

int QtShellView::runRs232Setup() {
    if (!OnWindowThread()) return OnWindowValue<int>([this] { return runRs232Setup(); });
    return RunRs232Setup(main_);
}

void QtShellView::endEventLoop() {
    if (!OnWindowThread()) return OnWindow([this] { endEventLoop(); });
    ++endRequests_;
    // Only a running loop is ended: an exit without one would make the next
    // modal dialog return at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void QtShellView::connectionChanged() {
    if (!OnWindowThread()) return OnWindow([this] { connectionChanged(); });
    if (main_ != nullptr) main_->refreshConnectionText();
}

}  // namespace dlv
