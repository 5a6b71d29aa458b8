#pragma once
// PANEL_PROGRESS: the progress panel of long transfers, created once at
// start-up. Its gauge PROGRESS_GAUGE never goes beyond its maximum, and every
// change is painted at once so the panel stays current while the thread is
// busy talking to the meter.

#include <QDialog>

class QLabel;
class QProgressBar;

namespace dlv {

class ProgressPanel final : public QDialog {
  public:
    explicit ProgressPanel(QWidget* parent = nullptr);

    void start(const QString& label, int maximum);
    void setLabel(const QString& label);
    void advance();
    void finish();

    int value() const;
    int maximum() const;
    QString label() const;

  private:
    void paintNow();

    QLabel* label_;
    QProgressBar* gauge_;
};

}  // namespace dlv
