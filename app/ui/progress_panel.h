#pragma once
// PANEL_PROGRESS: the progress panel of long transfers, created once at
// start-up and shown as a modal pop-up while a transfer runs. Its gauge
// PROGRESS_GAUGE never goes beyond its maximum; its button PROGRESS_CANCEL
// (also Esc and the window's close button) asks the running transfer to stop
// between two commands.
//
// The transfer runs on the user-interface thread, so the panel dispatches the
// pending events itself at every change and when asked (pumpEvents): the
// windows stay painted and the panel's own input is handled, while input for
// any other window, and the ticks of timers outside the panel, wait until the
// transfer is over. No second user action, menu entry or timer tick starts
// meanwhile.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dlv {

class ProgressPanel final : public QDialog {
  public:
    explicit ProgressPanel(QWidget* parent = nullptr);

    // Shows the panel with the label and a gauge at 0. A panel shown anew
    // (it was hidden) forgets an earlier cancel; one that is up keeps it.
    void start(const QString& label, int maximum);
    void setLabel(const QString& label);
    void advance();
    // Hides the panel and forgets the cancel.
    void finish();

    // True once Cancel (or Esc) was pressed while the panel is up.
    bool cancelRequested() const { return cancelRequested_; }
    // Dispatches the pending events through the gate described above.
    void pumpEvents();

    int value() const;
    int maximum() const;
    QString label() const;

  protected:
    void reject() override;  // Esc
    void closeEvent(QCloseEvent* event) override;

  private:
    void requestCancel();
    void resetCancel();

    QLabel* label_;
    QProgressBar* gauge_;
    QPushButton* cancel_;
    bool cancelRequested_ = false;
    bool pumping_ = false;
};

}  // namespace dlv
