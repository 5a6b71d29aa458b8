// The two links on the meter's side: RS-232 framing and the GPIB device.

#include "metersim/gpib_device.h"
#include "metersim/meter.h"
#include "metersim/rs232_link.h"

namespace metersim {

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr std::size_t FRAME_MAX = 1024;

std::uint64_t nextRandom(std::uint64_t& state) {
    // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ULL;
}

// Junk that is none of the framing bytes and no line end.
std::string junk(std::uint64_t& state) {
    std::string out;
    int n = 1 + static_cast<int>(nextRandom(state) % 4);
    for (int i = 0; i < n; ++i) out += static_cast<char>(0x80 + nextRandom(state) % 0x7F);
    return out;
}

// Counts a frame against the drop and pull faults; false when the meter no
// longer answers.
bool countAgainst(LinkFaults& f) {
    if (f.dropped || f.pulled) return false;
    if (f.pullAfter == 0) {
        f.pulled = true;
        return false;
    }
    if (f.dropAfter == 0) {
        f.dropped = true;
        return false;
    }
    if (f.pullAfter > 0) --f.pullAfter;
    if (f.dropAfter > 0) --f.dropAfter;
    return true;
}

std::string lineOf(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

// --- RS-232

Rs232Link::Rs232Link(Meter& meter, std::uint64_t seed) : meter_(meter), rng_(seed | 1) {}

std::string Rs232Link::receive(std::string_view bytes) {
    std::string out;
    for (char b : bytes) {
        if (faults_.dropped || faults_.pulled) break;
        if (inFrame_) {
            if (b == ETX) {
                inFrame_ = false;
                onFrame(out);
            } else if (b == STX) {
                frame_.clear();
            } else if (frame_.size() >= FRAME_MAX) {
                inFrame_ = false;
                frame_.clear();
                out += NAK;
            } else {
                frame_ += b;
            }
            continue;
        }
        switch (b) {
            case STX:
                inFrame_ = true;
                frame_.clear();
                break;
            case EOT:
                onAskForReply(out);
                break;
            case ACK:
                if (replySent_) out += EOT;  // the closing byte
                replySent_ = false;
                break;
            case NAK:
                if (replySent_) out += lastReply_;  // the PC asks again
                break;
            default:
                break;  // noise between frames
        }
    }
    return out;
}

bool Rs232Link::countFrame() {
    ++frames_;
    return countAgainst(faults_);
}

void Rs232Link::addGarbage(std::string& out) {
    out += junk(rng_);
}

void Rs232Link::onFrame(std::string& out) {
    replySent_ = false;
    meter_.dropReply();  // an answer not asked for is gone
    if (!countFrame()) return;
    if (faults_.silence > 0) {
        --faults_.silence;
        return;
    }
    if (faults_.nak > 0) {
        --faults_.nak;
        out += NAK;
        return;
    }
    if (faults_.eot > 0) {
        --faults_.eot;
        out += EOT;
        return;
    }
    bool ok = meter_.execute(lineOf(frame_));
    frame_.clear();
    if (faults_.garbage > 0) {
        --faults_.garbage;
        addGarbage(out);
    }
    out += ok ? ACK : NAK;
}

void Rs232Link::onAskForReply(std::string& out) {
    if (!meter_.hasReply()) {
        out += EOT;
        return;
    }
    lastReply_.clear();
    lastReply_ += STX;
    lastReply_ += meter_.takeReply();
    lastReply_ += "\r\n";
    lastReply_ += ETX;
    if (faults_.cut > 0) {
        --faults_.cut;
        out += lastReply_.substr(0, lastReply_.size() / 2);
        replySent_ = false;
        return;
    }
    out += lastReply_;
    replySent_ = true;
}

// --- GPIB

GpibDevice::GpibDevice(Meter& meter, std::uint64_t seed) : meter_(meter), rng_(seed | 1) {}

void GpibDevice::write(const std::string& bytes) {
    output_.clear();
    cutPending_ = false;
    if (!countAgainst(faults_)) return;
    if (faults_.silence > 0) {
        --faults_.silence;
        return;
    }
    meter_.execute(lineOf(bytes));
    if (!meter_.hasReply()) return;
    output_ = meter_.takeReply() + "\r\n";
    if (faults_.garbage > 0) {
        --faults_.garbage;
        output_.insert(0, junk(rng_));
    }
    if (faults_.cut > 0) {
        --faults_.cut;
        output_.resize(output_.size() / 2);
        cutPending_ = true;
    }
}

bool GpibDevice::read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) {
    end = false;
    if (faults_.dropped || faults_.pulled) return false;
    if (output_.empty()) return false;
    std::size_t n = std::min(maxBytes, output_.size());
    if (eosByte >= 0) {
        std::size_t pos = output_.find(static_cast<char>(eosByte));
        if (pos != std::string::npos && pos < n) n = pos + 1;
    }
    out.assign(output_, 0, n);
    output_.erase(0, n);
    end = output_.empty() && !cutPending_;
    return true;
}

std::uint8_t GpibDevice::serialPoll() {
    std::uint8_t stb = meter_.serialPoll();
    if (!output_.empty()) stb |= 0x10;
    return stb;
}

bool GpibDevice::waitForServiceRequest(int timeoutMs) {
    Clock& clock = meter_.clock();
    std::int64_t deadline = clock.nowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    while (true) {
        if (!faults_.dropped && !faults_.pulled && meter_.serviceRequested()) return true;
        std::optional<std::int64_t> next = meter_.nextEventMs();
        if (faults_.dropped || faults_.pulled || !next || *next > deadline) {
            clock.waitUntil(deadline);
            return !faults_.dropped && !faults_.pulled && meter_.serviceRequested();
        }
        clock.waitUntil(*next);
    }
}

void GpibDevice::deviceClear() {
    output_.clear();
    cutPending_ = false;
    meter_.deviceClear();
}

void GpibDevice::goToLocal() {
    meter_.goToLocal();
}

}  // namespace metersim
