#pragma once
// PANEL_MAIN: the program's only top-level window with the menu bar through
// which every function is reached. Every menu and entry carries its name
// (MAINMENU_...) as objectName.
//
// Entries whose function is built run it from CB_MainBar. An entry whose
// function comes from another module is enabled when that module installs
// its action with SetMenuEntryHandler; until then it is present and dimmed.

#include <QMainWindow>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QMenu;

namespace dlv {

class MainWindow final : public QMainWindow {
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The menu entry, menu or command of that name (nullptr if unknown).
    QAction* entry(const QString& name) const;

    // Check marks of the two interface entries.
    void setInterfaceChecks(bool gpib);

    // Dimming requested by other modules (one function per request).
    // While the interactive panel is open:
    void setInteractiveEntryDimmed(bool dimmed);
    // While a measurement runs: the setup menu, the read-out and the info menu.
    void setMeasurementDimming(bool dimmed);

    // Runs the action of the chosen entry.
    void CB_MainBar(const QString& entryName);
    // The status line: connection state and the meter's identification.
    void refreshConnectionText();
    // Enables every entry that has a function and is not dimmed.
    void refreshEnabled();

  protected:
    // CB_Main: the close box asks the quit question.
    void closeEvent(QCloseEvent* event) override;

  private:
    QAction* addEntry(QMenu* menu, const char* name, const QString& label);

    std::map<QString, QAction*> entries_;
    bool gpibChecked_ = false;
    bool rs232Checked_ = false;
    bool interactiveDimmed_ = false;
    bool measurementDimmed_ = false;
    QLabel* connection_ = nullptr;
};

// The main window of the running program (nullptr before start-up and after
// shutdown).
MainWindow* CurrentMainWindow();

// Installs the action of a menu entry built by another module and enables the
// entry; an empty function takes it back. Applies to the window now open and
// to every later one.
void SetMenuEntryHandler(const QString& entryName, std::function<void()> handler);

// The dimming requests of other modules, on the current main window.
void SetInteractiveEntryDimmed(bool dimmed);
void SetMenusDimmedForMeasurement(bool dimmed);

}  // namespace dlv
