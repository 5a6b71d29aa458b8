#include "platform/platform.h"

namespace dlv {

int AskYesNo(Platform& platform, const std::string& text) {
    return AskYesNo(platform, TITLE_QUESTION, text);
}

int AskYesNo(Platform& platform, const std::string& title, const std::string& text) {
    // Two buttons: "Yes" active and on Enter, "No" on Esc.
    const int pressed = platform.buttons(title, text, {"Yes", "No"}, 1, 1, 2);
    return pressed == 1 ? 1 : 2;
}

}  // namespace dlv
