#pragma once
// The mouse wheel over a box that sets something (a number box, a choice
// box, a slider) turns it only while the box has the keyboard focus;
// otherwise the wheel goes to what holds the box, so a panel that scrolls
// scrolls under the mouse and no setting (nor the meter) changes by chance.
// A click or Tab gives such a box the focus; the wheel alone never does.

namespace dlv {

// Installs the guard for the whole program once (later calls do nothing).
// Needs the QApplication.
void InstallWheelGuard();

}  // namespace dlv
