/*
 * Meter owns one Engine and forwards every call to it. Commands, status reads, serial polls,
 * next-event queries and resistance changes first call the engine's update, so state driven by
 * time is current before they act. Taking, dropping or clearing a reply clears the pending flag
 * and then rechecks the service request. A serial poll adds the request bit to the status byte and
 * then clears the request.
 */
#include "metersim/meter.h"

#include "engine.h"

namespace metersim {

Meter::Meter(MeterOptions options) : engine_(std::make_unique<Engine>(std::move(options))) {}
Meter::~Meter() = default;

bool Meter::execute(std::string_view message) {
    engine_->update();
    // Any executed message puts the meter in remote, and only goToLocal returns it to local.
    engine_->remote = true;
    bool ok = engine_->execute(message);
    engine_->update();
    return ok;
}

bool Meter::hasReply() const {
    return engine_->replyPending;
}

std::string Meter::takeReply() {
    std::string r;
    if (engine_->replyPending) r.swap(engine_->reply);
    engine_->replyPending = false;
    engine_->checkServiceRequest();
    return r;
}

void Meter::dropReply() {
    engine_->replyPending = false;
    engine_->reply.clear();
    engine_->checkServiceRequest();
}

std::uint8_t Meter::statusByte() {
    engine_->update();
    return engine_->statusByte();
}

bool Meter::serviceRequested() {
    engine_->update();
    return engine_->st.rqs;
}

std::uint8_t Meter::serialPoll() {
    engine_->update();
    std::uint8_t stb = engine_->statusByte();
    if (engine_->st.rqs) stb |= STB_RQS;
    engine_->st.rqs = false;
    return stb;
}

void Meter::deviceClear() {
    engine_->replyPending = false;
    engine_->reply.clear();
    engine_->checkServiceRequest();
}

void Meter::goToLocal() {
    engine_->remote = false;
}
bool Meter::remote() const {
    return engine_->remote;
}

void Meter::update() {
    engine_->update();
}

std::optional<std::int64_t> Meter::nextEventMs() {
    engine_->update();
    return engine_->nextEventMs();
}

Clock& Meter::clock() {
    return *engine_->clock;
}
Firmware Meter::firmware() const {
    return engine_->opt.firmware;
}

void Meter::setResistance(const ResistanceUnderTest& resistance) {
    engine_->update();
    engine_->opt.resistance = resistance;
    // A new resistance restarts the sample sequence at its first entry.
    engine_->m.sequenceIndex = 0;
}

}  // namespace metersim
