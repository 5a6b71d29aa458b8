/*
 * Keeps the one AppState as a function-local static and resets it with the other program-wide
 * records between tests.
 */
#include "app/core/app_state.h"

#include <cassert>

#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "files/export_format.h"
#include "files/file_paths.h"

namespace dlv {

AppState& App() {
    static AppState state;
    return state;
}

Platform& AppPlatform() {
    assert(App().platform != nullptr);
    return *App().platform;
}

void ResetAppForTests() {
    // A fresh AppState drops the platform pointer too, so a test installs one again before calling
    // AppPlatform.
    App() = AppState{};
    ResetFilePathsForTests();
    ResetExportStateForTests();
    Session().reset();
    Loop().reset();
    Reconnector().reset();
    // Listeners of an earlier case are gone with it.
    QObject::disconnect(&Session(), nullptr, nullptr, nullptr);
}

}  // namespace dlv
