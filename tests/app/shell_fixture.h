/*
 * Builds the shared ground for the shell's widget tests: one offscreen QApplication for the whole
 * process, helpers that find controls by object name inside the next modal dialog, and a fixture
 * that gives each test a fresh program state. ShellFixture::SetUp makes the application and a
 * private data folder, places the program folder beside it, resets meter and application state,
 * and then creates the real main window view before handing the scripted platform and that view to
 * App(). TearDown runs in the opposite direction: it drops the view, resets the state again, and
 * clears both transport backends. A test has to call whenModal before the call that opens a
 * dialog, because that call blocks inside the dialog's own event loop.
 */
#pragma once
// What the shell's widget tests share: one QApplication (offscreen), acting
// on the next modal dialog by control name, and a fixture with the scripted
// platform, the real main window and a private program data folder.

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/core/app_state.h"
#include "app/core/interface_settings.h"
#include "app/ui/qt_shell_view.h"
#include "hv7418/session.h"
#include "hv7418/transport/gpib.h"
#include "hv7418/transport/serial.h"
#include "private_data_dir.h"
#include "scripted_platform.h"

namespace dlvtest {

// argc, argv and the application are function-local statics, so every test in the process shares
// one QApplication that is built on the first call and never deleted; argc and argv stay static
// because QApplication keeps referring to them after construction.
inline QApplication& ensureApplication() {
    static int argc = 1;
    static char name[] = "dlv7418-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs act on the next modal dialog as soon as it is open (from inside its
// event loop). A dialog that never comes fails the test.
inline void whenModal(std::function<void(QWidget*)> act) {
    // The timer has no parent, and the copies of the lambda share one counter through the
    // shared_ptr. With interval 0 it fires on each pass of whichever event loop is running, which
    // also means the loop of the modal dialog once that dialog opens.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        // Returns and keeps polling while no modal dialog is up. After 5000 empty ticks it falls
        // through and reports a failure, so a test whose dialog never opens still ends.
        if (modal == nullptr && ++*tries < 5000) return;
        timer->stop();
        // Stops and frees the timer before act runs, so act fires once even if act itself opens a
        // further dialog.
        timer->deleteLater();
        if (modal == nullptr) {
            ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        act(modal);
    });
    timer->start(0);
}

template <typename T = QWidget>
T* control(QWidget* panel, const char* name) {
    // findChild searches all descendants by object name. A missing control adds a non-fatal
    // failure and returns nullptr.
    T* found = panel->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no control " << name << " in "
                              << panel->objectName().toStdString();
    return found;
}

inline void click(QWidget* panel, const char* buttonName) {
    // When the button is missing, nothing is clicked; control has already recorded the failure.
    if (auto* button = control<QAbstractButton>(panel, buttonName)) button->click();
}

class ShellFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApplication();
        data = usePrivateDataDir();
        // The program folder is a sibling of the private data folder, so each test gets its own
        // program folder too.
        programDir = data.parent_path() / "program";
        std::filesystem::create_directories(programDir);
        // The meter and App() are reset before the view is built, so the new main window starts
        // from default state.
        hv7418::Meter_ResetForTests();
        dlv::ResetAppForTests();
        platform.programDir = programDir.string();
        view = std::make_unique<dlv::QtShellView>(nullptr);
        dlv::App().platform = &platform;
        dlv::App().view = view.get();
    }

    void TearDown() override {
        // The view is destroyed first, while App().view still points at it; only after that is
        // App() reset.
        view.reset();
        dlv::ResetAppForTests();
        hv7418::Meter_ResetForTests();
        // Clearing both backends keeps a bus or port installed by one test from being seen by the
        // next.
        hv7418::gpib::Gpib_SetBackend(nullptr);
        hv7418::serial::Serial_SetBackend(nullptr);
    }

    void writeComStp(const dlv::InterfaceSettings& settings) {
        std::filesystem::create_directories(data);
        const auto bytes = dlv::EncodeInterfaceSettings(settings);
        writeBytes(data / "Com.stp", std::string(bytes.begin(), bytes.end()));
    }

    static dlv::InterfaceSettings gpibAt(int address) {
        dlv::InterfaceSettings s;
        // The print defaults are set first; the interface kind and the address then overwrite
        // their own fields.
        s.setPrintDefaults();
        s.interfaceKind = dlv::INTERFACE_GPIB;
        s.gpibAddress = address;
        return s;
    }

    static dlv::InterfaceSettings rs232At(int port, int baud) {
        dlv::InterfaceSettings s;
        s.setPrintDefaults();
        s.interfaceKind = dlv::INTERFACE_RS232;
        s.comPort = static_cast<std::int16_t>(port);
        s.baudRate = baud;
        return s;
    }

    dlv::MainWindow* mainWindow() const { return view->mainWindow(); }

    std::filesystem::path data;
    std::filesystem::path programDir;
    dlv::ScriptedPlatform platform;
    std::unique_ptr<dlv::QtShellView> view;
};

}  // namespace dlvtest
