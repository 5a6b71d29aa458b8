#include "app/core/measurement_session.h"

#include <QIODevice>

#include "app/core/link.h"

namespace dlv {

MeasurementSession::~MeasurementSession() = default;

void MeasurementSession::setMeasuring(bool on) {
    // The panels follow on the window's thread, in the order of the changes.
    if (!OnWindowThread()) return OnWindow([&] { setMeasuring(on); });
    if (measuring_ == on) return;
    measuring_ = on;
    emit measuringChanged(on);
}

void MeasurementSession::setInteractivePanelOpen(bool open) {
    // The panels follow on the window's thread, in the order of the changes.
    if (!OnWindowThread()) return OnWindow([&] { setInteractivePanelOpen(open); });
    if (interactivePanelOpen_ == open) return;
    interactivePanelOpen_ = open;
    emit interactivePanelOpenChanged(open);
}

void MeasurementSession::setLinkLost(bool lost) {
    // The panels follow on the window's thread, in the order of the changes.
    if (!OnWindowThread()) return OnWindow([&] { setLinkLost(lost); });
    if (linkLost_ == lost) return;
    linkLost_ = lost;
    emit linkLostChanged(lost);
}

void MeasurementSession::beginRecording(std::unique_ptr<QIODevice> file) {
    if (!OnWindowThread()) return OnWindow([&] { beginRecording(std::move(file)); });
    recordFile_ = std::move(file);
    if (recording_) return;
    recording_ = true;
    emit recordingChanged(true);
}

void MeasurementSession::endRecording() {
    if (!OnWindowThread()) return OnWindow([this] { endRecording(); });
    if (recordFile_) {
        recordFile_->close();
        recordFile_.reset();
    }
    if (!recording_) return;
    recording_ = false;
    emit recordingChanged(false);
}

void MeasurementSession::announceModelReplaced() {
    if (!OnWindowThread()) return OnWindow([this] { announceModelReplaced(); });
    emit modelReplaced();
}

void MeasurementSession::reset() {
    endRecording();
    setMeasuring(false);
    setInteractivePanelOpen(false);
    setLinkLost(false);
}

MeasurementSession& Session() {
    static MeasurementSession session;
    return session;
}

}  // namespace dlv
