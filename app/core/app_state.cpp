#include "app_state.h"

#include <cassert>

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
    App() = AppState{};
    ResetFilePathsForTests();
}

}  // namespace dlv
