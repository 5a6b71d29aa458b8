#include "app/core/measurement_session.h"

#include <QIODevice>

namespace dlv {

MeasurementSession::~MeasurementSession() = default;

void MeasurementSession::setMeasuring(bool on) {
    if (measuring_ == on) return;
    measuring_ = on;
    emit measuringChanged(on);
}

void MeasurementSession::setInteractivePanelOpen(bool open) {
    if (interactivePanelOpen_ == open) return;
    interactivePanelOpen_ = open;
    emit interactivePanelOpenChanged(open);
}

void MeasurementSession::setLinkLost(bool lost) {
    if (linkLost_ == lost) return;
    linkLost_ = lost;
    emit linkLostChanged(lost);
}

void MeasurementSession::beginRecording(std::unique_ptr<QIODevice> file) {
    recordFile_ = std::move(file);
    if (recording_) return;
    recording_ = true;
    emit recordingChanged(true);
}

void MeasurementSession::endRecording() {
    if (recordFile_) {
        recordFile_->close();
        recordFile_.reset();
    }
    if (!recording_) return;
    recording_ = false;
    emit recordingChanged(false);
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
