/*
 * Reacts to the link's job signals: a job that is still running after DELAY_MS disables the modal
 * widget that was active when it started and shows the busy cursor. depth_ counts nested jobs, so
 * only the outermost start arms the timer and only the matching last end undoes the dimming.
 */
#include "app/ui/job_shade.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/core/link.h"

namespace dlv {

JobShade::JobShade(QObject* parent) : QObject(parent) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(DELAY_MS);
    connect(timer_, &QTimer::timeout, this, [this] { shade(); });
    connect(&Link(), &MeterLink::jobStarted, this, [this] { started(); });
    connect(&Link(), &MeterLink::jobEnded, this, [this] { ended(); });
}

void JobShade::started() {
    // A nested start only counts, and the dialog is captured only at the outermost start.
    if (depth_++ > 0) return;
    dialog_ = QApplication::activeModalWidget();
    timer_->start();
}

void JobShade::shade() {
    // The check stops a late timeout from shading anything after every job has already ended, and
    // prevents setting the override cursor twice.
    if (depth_ == 0 || shaded_) return;
    shaded_ = true;
    if (dialog_ != nullptr) dialog_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void JobShade::ended() {
    // An end with no recorded start is ignored, so depth_ never goes below zero.
    if (depth_ == 0 || --depth_ > 0) return;
    timer_->stop();
    // For a quick job the timer is stopped before it fires, so there is nothing to undo;
    // restoreOverrideCursor is only called to match the one set in shade().
    if (!shaded_) return;
    shaded_ = false;
    if (dialog_ != nullptr) dialog_->setEnabled(true);
    dialog_ = nullptr;
    QApplication::restoreOverrideCursor();
}

}  // namespace dlv
