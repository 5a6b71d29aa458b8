#include "app/ui/progress_panel.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace dlv {

ProgressPanel::ProgressPanel(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_PROGRESS");
    setWindowTitle("Progress");
    setModal(false);
    label_ = new QLabel(this);
    label_->setObjectName("PROGRESS_LABEL");
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName("PROGRESS_GAUGE");
    gauge_->setRange(0, 1);
    gauge_->setValue(0);
    gauge_->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(gauge_);
}

void ProgressPanel::paintNow() {
    // Painted synchronously: no events are dispatched, so no second user
    // action or timer tick can start meanwhile.
    if (isVisible()) repaint();
}

void ProgressPanel::start(const QString& label, int maximum) {
    label_->setText(label);
    gauge_->setRange(0, maximum > 0 ? maximum : 1);
    gauge_->setValue(0);
    show();
    raise();
    paintNow();
}

void ProgressPanel::setLabel(const QString& label) {
    label_->setText(label);
    paintNow();
}

void ProgressPanel::advance() {
    if (gauge_->value() < gauge_->maximum()) gauge_->setValue(gauge_->value() + 1);
    paintNow();
}

void ProgressPanel::finish() {
    hide();
}

int ProgressPanel::value() const {
    return gauge_->value();
}
int ProgressPanel::maximum() const {
    return gauge_->maximum();
}
QString ProgressPanel::label() const {
    return label_->text();
}

}  // namespace dlv
