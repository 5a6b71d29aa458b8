/*
 * Simulates a GPIB bus in memory, driving device models instead of hardware. Models are attached
 * by primary address. ibdev hands out descriptors that record address, timeout code, EOS mode and
 * readdr, and each I/O call finds its model through the descriptor's address. Every call ends in
 * finish, which stores the ibsta, iberr and ibcntl values read afterwards. failNext arms a
 * one-shot error for a named call, used up the next time that call runs.
 */
#include "hv7418/transport/gpib_inproc.h"

#include <cstring>

namespace hv7418::gpib {

void InProcessGpibBus::attach(int pad, std::shared_ptr<GpibDeviceModel> device) {
    // Replaces any model already at that address. Open descriptors for the address reach the new
    // model on their next call.
    devices_[pad] = std::move(device);
}

void InProcessGpibBus::detach(int pad) {
    devices_.erase(pad);
}

void InProcessGpibBus::failNext(const std::string& operation, int error) {
    // Holds one pending failure per name, so a second call overwrites the first. Only ibdev,
    // ibeos, ibpad, ibwrt, ibrd, ibwait, ibrsp, ibclr and ibloc check for one.
    failures_[operation] = error;
}

int InProcessGpibBus::openDescriptors() const {
    return static_cast<int>(descriptors_.size());
}

// Returns sta so that a call can end with return finish(...).
int InProcessGpibBus::finish(int sta, int err, long cnt) {
    sta_ = sta;
    err_ = err;
    cnt_ = cnt;
    return sta;
}

// The armed failure is erased before it is reported, so only the next call of that name fails.
bool InProcessGpibBus::consumeFailure(const std::string& operation) {
    auto it = failures_.find(operation);
    if (it == failures_.end()) return false;
    const int err = it->second;
    failures_.erase(it);
    finish(ERR, err, 0);
    return true;
}

// Null both for an unknown descriptor and for an address with no device attached. Callers tell the
// two apart by checking descriptors_.
GpibDeviceModel* InProcessGpibBus::deviceOf(int ud) {
    auto d = descriptors_.find(ud);
    if (d == descriptors_.end()) return nullptr;
    auto dev = devices_.find(d->second.pad);
    return dev == devices_.end() ? nullptr : dev->second.get();
}

int InProcessGpibBus::ibdev(int board, int pad, int, int tmo, int, int eos) {
    // Returns -1 rather than ERR, because ibdev's result is a descriptor.
    if (consumeFailure("ibdev")) return -1;
    if (board != 0) {
        finish(ERR, ENEB, 0);
        return -1;
    }
    // Descriptor numbers only count up, so a closed descriptor's number is not handed out again.
    const int ud = nextUd_++;
    // No device needs to be attached yet. I/O on this descriptor fails with ENOL until one is.
    descriptors_[ud] = Descriptor{pad, tmo, eos, 0};
    finish(CMPL, 0, 0);
    return ud;
}

int InProcessGpibBus::ibonl(int ud, int v) {
    if (descriptors_.count(ud) == 0) return finish(ERR, EDVR, 0);
    // v == 0 takes the descriptor offline and frees it. Any other v leaves it open.
    if (v == 0) descriptors_.erase(ud);
    return finish(CMPL, 0, 0);
}

int InProcessGpibBus::ibtmo(int ud, int code) {
    auto d = descriptors_.find(ud);
    // Codes outside 0 to 17 are refused, the same range timeoutCodeToMs maps.
    if (d == descriptors_.end() || code < 0 || code > 17) return finish(ERR, EARG, 0);
    d->second.tmo = code;
    return finish(CMPL, 0, 0);
}

int InProcessGpibBus::ibeos(int ud, int v) {
    // An armed failure has already set sta_ to ERR through finish, so sta_ is returned.
    if (consumeFailure("ibeos")) return sta_;
    auto d = descriptors_.find(ud);
    if (d == descriptors_.end()) return finish(ERR, EDVR, 0);
    d->second.eos = v;
    return finish(CMPL, 0, 0);
}

int InProcessGpibBus::ibconfig(int ud, int option, int value) {
    auto d = descriptors_.find(ud);
    if (d == descriptors_.end()) return finish(ERR, EDVR, 0);
    // Options other than IbcREADDR are accepted and ignored.
    if (option == IbcREADDR) d->second.readdr = value;
    return finish(CMPL, 0, 0);
}

int InProcessGpibBus::ibpad(int ud, int pad) {
    if (consumeFailure("ibpad")) return sta_;
    auto d = descriptors_.find(ud);
    // Only addresses 0 to 30 are accepted.
    if (d == descriptors_.end() || pad < 0 || pad > 30) return finish(ERR, EARG, 0);
    d->second.pad = pad;
    return finish(CMPL, 0, 0);
}

int InProcessGpibBus::ibwrt(int ud, const void* data, long count) {
    if (consumeFailure("ibwrt")) return sta_;
    GpibDeviceModel* dev = deviceOf(ud);
    // ENOL means the descriptor exists but no device sits at its address. EDVR means the
    // descriptor itself is unknown.
    if (!dev) return finish(ERR, descriptors_.count(ud) ? ENOL : EDVR, 0);
    dev->write(std::string(static_cast<const char*>(data), static_cast<size_t>(count)));
    // A write always completes whole, with END set and the full count as ibcntl.
    return finish(CMPL | END, 0, count);
}

int InProcessGpibBus::ibrd(int ud, void* buffer, long count) {
    if (consumeFailure("ibrd")) return sta_;
    GpibDeviceModel* dev = deviceOf(ud);
    if (!dev) return finish(ERR, descriptors_.count(ud) ? ENOL : EDVR, 0);
    const Descriptor& d = descriptors_[ud];
    // The EOS value's low byte ends a read only when REOS is set. Otherwise -1 turns the EOS check
    // off.
    const int eosByte = (d.eos & REOS) ? (d.eos & 0xFF) : -1;
    std::string out;
    bool end = false;
    // A false from the model is reported as a timeout: ERR with TIMO, error EABO, and a count of
    // 0.
    if (!dev->read(out, static_cast<size_t>(count), eosByte, end))
        return finish(ERR | TIMO, EABO, 0);
    std::memcpy(buffer, out.data(), out.size());
    const bool eosSeen =
        eosByte >= 0 && !out.empty() && static_cast<unsigned char>(out.back()) == eosByte;
    // END is set when the model flagged the end or the last byte read is the EOS byte, so a reader
    // can stop on either.
    return finish(CMPL | ((end || eosSeen) ? END : 0), 0, static_cast<long>(out.size()));
}

int InProcessGpibBus::ibwait(int ud, int mask) {
    if (consumeFailure("ibwait")) return sta_;
    GpibDeviceModel* dev = deviceOf(ud);
    if (!dev) return finish(ERR, EDVR, 0);
    if (mask & RQS) {
        // Code 0 maps to -1 ms, which is passed to the model as 0.
        const int ms = timeoutCodeToMs(descriptors_[ud].tmo);
        if (dev->waitForServiceRequest(ms < 0 ? 0 : ms)) return finish(RQS | CMPL, 0, 0);
        // Without TIMO in the mask, a missed request falls through to a plain CMPL.
        if (mask & TIMO) return finish(TIMO | CMPL, 0, 0);
    }
    // A mask without RQS completes at once.
    return finish(CMPL, 0, 0);
}

int InProcessGpibBus::ibrsp(int ud, char* statusByte) {
    if (consumeFailure("ibrsp")) return sta_;
    GpibDeviceModel* dev = deviceOf(ud);
    if (!dev) return finish(ERR, EDVR, 0);
    *statusByte = static_cast<char>(dev->serialPoll());
    return finish(CMPL, 0, 1);
}

int InProcessGpibBus::ibclr(int ud) {
    if (consumeFailure("ibclr")) return sta_;
    GpibDeviceModel* dev = deviceOf(ud);
    if (!dev) return finish(ERR, EDVR, 0);
    dev->deviceClear();
    return finish(CMPL, 0, 0);
}

int InProcessGpibBus::ibloc(int ud) {
    if (consumeFailure("ibloc")) return sta_;
    GpibDeviceModel* dev = deviceOf(ud);
    if (!dev) return finish(ERR, EDVR, 0);
    dev->goToLocal();
    return finish(CMPL, 0, 0);
}

}  // namespace hv7418::gpib
