#pragma once
// The meter at a glance, in the main window's central area: who the meter is
// and how it is reached (identification, interface, port or address, baud,
// link state), its main settings from the device model (range, math,
// comparator with its limits, data logger and its block, temperature
// compensation) and, while the interactive panel is open, the last value it
// shows; then buttons for the common jobs, which trigger the menu's own
// entries (so they are dimmed with them).
//
// It follows the measurement session's signals; the main window also asks
// for a refresh after every menu action (a settings panel has sent a group),
// and while the interactive panel is open its controls change the model, so
// the summary then looks again twice a second.

#include <QWidget>

class QAction;
class QFormLayout;
class QLabel;
class QTimer;

namespace dlv {

class MeterSummary final : public QWidget {
  public:
    // The three buttons trigger these entries (none may be nullptr).
    MeterSummary(QAction* interactive, QAction* loggerReadout, QAction* storeConfiguration,
                 QWidget* parent = nullptr);

    // Shows the program state afresh.
    void refresh();

  private:
    QLabel* addRow(QFormLayout* form, const char* name, const QString& label);

    QLabel* identification_ = nullptr;
    QLabel* link_ = nullptr;
    QLabel* linkState_ = nullptr;
    QLabel* range_ = nullptr;
    QLabel* math_ = nullptr;
    QLabel* comparator_ = nullptr;
    QLabel* logger_ = nullptr;
    QLabel* tempComp_ = nullptr;
    QLabel* lastValue_ = nullptr;
    QTimer* follow_ = nullptr;
};

}  // namespace dlv
