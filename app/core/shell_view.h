#pragma once
// What the start-up and connection logic asks of the widgets: the main window
// with its menu check marks, the two interface setup dialogs and the end of
// the event loop. The program installs the Qt main window; tests may install
// their own.

namespace dlv {

class ShellView {
  public:
    virtual ~ShellView() = default;
    // Creates and shows PANEL_MAIN with its menu bar, and PANEL_PROGRESS.
    virtual void showMainPanels() = 0;
    // Destroys PANEL_MAIN with its child panels.
    virtual void destroyMainPanels() = 0;
    // The interface check marks: GPIB checked and RS-232 unchecked, or the
    // other way round.
    virtual void setInterfaceChecks(bool gpib) = 0;
    // The modal setup dialogs: 1 connected, -1 cancelled or not connected.
    virtual int runGpibSetup() = 0;
    virtual int runRs232Setup() = 0;
    // Ends the user-interface event loop (after the quit question).
    virtual void endEventLoop() = 0;
    // The session or the identification changed (e.g. a status line).
    virtual void connectionChanged() {}
};

}  // namespace dlv
