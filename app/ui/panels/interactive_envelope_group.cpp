/*
 * Builds the envelope group and shows the model's three envelope texts and its switch. The clear
 * button is enabled only when the group is neither locked nor dimmed, and the texts only when it
 * is not dimmed. The switch and the clear are each sent through SendAtOnce, together with a
 * function that shows the model's state again.
 */
#include "app/ui/panels/interactive_envelope_group.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/measurement_loop.h"
#include "app/ui/panels/interactive_controls.h"
#include "app/ui/panels/panel_parts.h"
#include "config/interactive_settings.h"

namespace dlv {

InteractiveEnvelopeGroup::InteractiveEnvelopeGroup(QWidget* parent)
    : QGroupBox("Envelope", parent) {
    auto* form = new QFormLayout(this);
    envelopeOn_ = NamedControl(new QCheckBox("En&velope on"), "INTERACTIVE_ENVELOPE_ON");
    envelopeClear_ = NamedControl(new QPushButton("C&lear"), "INTERACTIVE_ENVELOPE_CLEAR");
    auto* row = new QHBoxLayout;
    row->addWidget(envelopeOn_);
    row->addStretch();
    row->addWidget(envelopeClear_);
    form->addRow(row);
    const char* names[3] = {"INTERACTIVE_ENVELOPE_1", "INTERACTIVE_ENVELOPE_2",
                            "INTERACTIVE_ENVELOPE_3"};
    const char* labels[3] = {"Minimum:", "Maximum:", "Span:"};
    for (int i = 0; i < 3; ++i) {
        envelope_[i] = DisplayField(names[i]);
        form->addRow(labels[i], envelope_[i]);
    }
    connect(envelopeOn_, &QCheckBox::clicked, this, [this](bool on) { onSwitch(on); });
    connect(envelopeClear_, &QPushButton::clicked, this, [this] { onClear(); });
}

void InteractiveEnvelopeGroup::refresh(const DeviceConfig& config) {
    showTexts();
    envelopeOn_->setChecked(config.envelope.envelopeOn != 0);
}

void InteractiveEnvelopeGroup::showTexts() {
    const EnvelopeSettings& e = App().config.envelope;
    envelope_[0]->setText(qText(e.envelopeText1.str()));
    envelope_[1]->setText(qText(e.envelopeText2.str()));
    envelope_[2]->setText(qText(e.envelopeText3.str()));
}

void InteractiveEnvelopeGroup::setDimmed(bool dimmed) {
    dimmed_ = dimmed;
    // Reuses the stored lock, so changing the dimming never changes the lock state.
    updateEnables(locked_);
}

void InteractiveEnvelopeGroup::updateEnables(bool locked) {
    locked_ = locked;
    envelopeClear_->setEnabled(!locked_ && !dimmed_);
    for (QLineEdit* e : envelope_) e->setEnabled(!dimmed_);
}

void InteractiveEnvelopeGroup::onSwitch(bool on) {
    // A failed send returns at once; the second function sets the box back from the model's
    // envelopeOn.
    if (!SendAtOnce([on](TransferContext& c) { return ApplyEnvelopeSwitch(c, on); },
                    [this] { envelopeOn_->setChecked(App().config.envelope.envelopeOn != 0); })) {
        return;
    }
    // During a measurement, any accepted switch dims the texts and the clear, and switching off
    // also asks for the envelope to be re-read at stop.
    if (Loop().measuring()) {
        if (!on) Loop().rereadAtStop(StopReread::Envelope);
        setDimmed(true);
    }
}

void InteractiveEnvelopeGroup::onClear() {
    // The second function shows the texts from the model again.
    SendAtOnce(ClearEnvelope, [this] { showTexts(); });
}

}  // namespace dlv
