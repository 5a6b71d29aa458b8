#pragma once
// The program-wide state that several panels follow: whether a measurement
// runs, whether measured values are being recorded (with the open record
// file), whether the interactive panel is open, whether the link to the meter
// is lost, and that the device model was replaced. Each change is a signal; the menu dimming, the
// interactive panel and the read-out follow them instead of polling or installing hooks.
//
// One instance for the program (Session()); tests reset it with
// ResetAppForTests().

#include <QIODevice>
#include <QObject>
#include <memory>

namespace dlv {

class MeasurementSession final : public QObject {
    Q_OBJECT

  public:
    MeasurementSession() = default;
    ~MeasurementSession() override;

    bool measuring() const { return measuring_; }
    bool recording() const { return recording_; }
    bool interactivePanelOpen() const { return interactivePanelOpen_; }
    // The link to the meter failed and has not come back yet (app/core/reconnect.h).
    bool linkLost() const { return linkLost_; }

    // The measurement loop starts and stops measuring.
    void setMeasuring(bool on);
    // The interactive panel reports that it opened or closed.
    void setInteractivePanelOpen(bool open);
    // The reconnect logic reports the link lost or back.
    void setLinkLost(bool lost);

    // Recording starts with the measured-value file the recording code has
    // opened and written the header to; the session owns it from then on.
    void beginRecording(std::unique_ptr<QIODevice> file);
    // The open measured-value file while recording, else nullptr.
    QIODevice* recordFile() const { return recordFile_.get(); }
    // Wherever recording ends (switch off, read-out, shutdown, a write that
    // failed): the file is closed first, then recordingChanged(false) lets the
    // panels switch their record control off. Nothing happens when not recording.
    void endRecording();

    // The device model was replaced as a whole (a loaded configuration, a
    // recalled setup): open panels show it afresh.
    void announceModelReplaced();

    // Back to the state at program start, closing an open record file.
    void reset();

  signals:
    void measuringChanged(bool measuring);
    void recordingChanged(bool recording);
    void interactivePanelOpenChanged(bool open);
    void linkLostChanged(bool lost);
    void modelReplaced();

  private:
    bool measuring_ = false;
    bool recording_ = false;
    bool interactivePanelOpen_ = false;
    bool linkLost_ = false;
    std::unique_ptr<QIODevice> recordFile_;
};

// The program's one measurement session.
MeasurementSession& Session();

}  // namespace dlv
