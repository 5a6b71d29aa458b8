#pragma once
// PANEL_MAIN: the program's only top-level window with the menu bar through
// which every function is reached. Every menu and entry carries its name
// (MAINMENU_...) as objectName.
//
// Each entry is one addEntry line that names its handler; an entry whose
// function is not built yet has no handler and stays present and dimmed.
// The dimming while a measurement runs or the interactive panel is open
// follows the signals of the measurement session.

#include <QMainWindow>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace dlv {

class MeterSummary;
class MainWindow final : public QMainWindow {
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The menu entry, menu or command of that name (nullptr if unknown).
    QAction* entry(const QString& name) const;

    // Check marks of the two interface entries.
    void setInterfaceChecks(bool gpib);

    // The status line: connection state and the meter's identification; while
    // the link is lost, since when, and the Reconnect button beside it. The
    // meter summary in the central area is shown afresh with it.
    void refreshConnectionText();

  protected:
    // CB_Main: the close box asks the quit question.
    void closeEvent(QCloseEvent* event) override;

  private:
    using Handler = std::function<void()>;
    // One entry of a menu (or of the bar itself when menu is nullptr).
    QAction* addEntry(QMenu* menu, const char* name, const QString& label, Handler handler);
    // CB_MainBar: runs the chosen entry's handler, then shows the connection afresh.
    void CB_MainBar(const Handler& handler);
    // Enables every entry that has a function and is not dimmed.
    void refreshEnabled();

    std::map<QString, QAction*> entries_;
    std::map<QString, bool> built_;
    bool gpibChecked_ = false;
    bool rs232Checked_ = false;
    QLabel* connection_ = nullptr;
    QPushButton* reconnect_ = nullptr;
    MeterSummary* summary_ = nullptr;
};

// The main window of the running program (nullptr before start-up and after
// shutdown).
MainWindow* CurrentMainWindow();

}  // namespace dlv
