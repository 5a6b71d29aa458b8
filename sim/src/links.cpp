// The two links on the meter's side: RS-232 framing and the GPIB device.

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "metersim/gpib_device.h"
#include "metersim/meter.h"
#include "metersim/rs232_link.h"

namespace metersim {

namespace {

// These control bytes frame RS-232 traffic, and junk never produces any of them.
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
// This is the longest frame body kept; one more byte ends the frame with NAK.
constexpr std::size_t FRAME_MAX = 1024;

// A state of zero stays zero forever, which is why every seed is forced odd with | 1.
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
    // Emits one to four bytes, each in 0x80..0xFE, so none is a control byte, CR or LF.
    for (int i = 0; i < n; ++i) out += static_cast<char>(0x80 + nextRandom(state) % 0x7F);
    return out;
}

// Counts a frame against the drop and pull faults; false when the meter no
// longer answers.
bool countAgainst(LinkFaults& f) {
    // Pull and drop latch: once set, every later frame is refused. A negative counter never
    // reaches zero and so disables its fault; dropAfter 2 lets two frames pass and drops the
    // third.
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

// The queries whose answers a client records: the measured-value fetch and
// the logger read-outs ("DAT:DATA:ALL?", "DAT:DATA:FRES?", "DV?", "DA?").
std::string upper(std::string text) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values.
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

std::vector<std::string> splitCommas(const std::string& text) {
    // Starts with one empty field and drops every space, so "" gives one empty field, "3, 10"
    // gives "3" and "10", and "a,,b" gives three fields.
    std::vector<std::string> out(1);
    for (char ch : text) {
        if (ch == ',')
            out.emplace_back();
        else if (ch != ' ')
            out.back() += ch;
    }
    return out;
}

bool isServedQuery(const std::string& command) {
    // Only the header before the first space counts, compared in upper case, so "dat:data:all?
    // 1,5" matches by its ":DATA:" part.
    const std::string head = upper(command.substr(0, command.find(' ')));
    if (head.empty() || head.back() != '?') return false;
    if (head == "FE?" || head == "DV?" || head == "DA?") return true;
    return head.find(":DATA:") != std::string::npos;
}

bool isReplyFault(ChaosFault f) {
    // These three spoil an answer, so they wait until a command leaves one.
    return f == ChaosFault::LateReply || f == ChaosFault::CutReply || f == ChaosFault::DroppedByte;
}

}  // namespace

// --- Random faults

const char* chaosFaultName(ChaosFault fault) {
    switch (fault) {
        case ChaosFault::Nak:
            return "nak";
        case ChaosFault::MissingAck:
            return "missing-ack";
        case ChaosFault::LateReply:
            return "late-reply";
        case ChaosFault::CutReply:
            return "cut-reply";
        case ChaosFault::JunkByte:
            return "junk-byte";
        case ChaosFault::DroppedByte:
            return "dropped-byte";
        case ChaosFault::Stall:
            return "stall";
        case ChaosFault::PulledCable:
            return "pulled-cable";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::optional<ChaosFault> Chaos::draw(const std::string& command) {
    // A forced fault goes first, either on any command or only on a frame whose line equals nextOn
    // exactly, case included, and it is used once.
    if (next && (nextOn.empty() || nextOn == command)) {
        std::optional<ChaosFault> forced = next;
        next.reset();
        nextOn.clear();
        return forced;
    }
    // The drawn index becomes the enumerator with that value.
    const int drawn = roll(CHAOS_FAULT_CLASSES);
    if (drawn < 0) return std::nullopt;
    return static_cast<ChaosFault>(drawn);
}

int ChaosDice::roll(int classes) {
    // A fault comes on one draw in rate: with rate 50 the first draw modulo 50 must be zero, and a
    // second draw then picks the class uniformly. A rate below 1 or a switched-off dice gives -1.
    if (!on || rate < 1) return -1;
    if (nextRandom(state) % static_cast<std::uint64_t>(rate) != 0) return -1;
    return static_cast<int>(nextRandom(state) % static_cast<std::uint64_t>(classes));
}

const char* gpibFaultName(GpibFault fault) {
    switch (fault) {
        case GpibFault::CutReply:
            return "cut-reply";
        case GpibFault::LateReply:
            return "late-reply";
        case GpibFault::Stall:
            return "stall";
        case GpibFault::LostServiceRequest:
            return "lost-srq";
        case GpibFault::DroppedConnection:
            return "dropped-connection";
    }
    return "?";
}

std::optional<GpibFault> GpibChaos::draw() {
    // Unlike the RS-232 draw, a forced fault here has no command filter.
    if (next) {
        std::optional<GpibFault> forced = next;
        next.reset();
        return forced;
    }
    const int drawn = roll(GPIB_FAULT_CLASSES);
    if (drawn < 0) return std::nullopt;
    return static_cast<GpibFault>(drawn);
}

long GpibChaos::total() const {
    long n = 0;
    for (long c : injected) n += c;
    return n;
}

// Gives "cut-reply=0 late-reply=2 ..." in enumerator order.
std::string GpibChaos::countsText() const {
    std::string text;
    for (int i = 0; i < GPIB_FAULT_CLASSES; ++i) {
        if (i > 0) text += ' ';
        text += gpibFaultName(static_cast<GpibFault>(i));
        text += '=';
        text += std::to_string(injected[static_cast<std::size_t>(i)]);
    }
    return text;
}

long Chaos::total() const {
    long n = 0;
    for (long c : injected) n += c;
    return n;
}

std::string Chaos::countsText() const {
    std::string text;
    for (int i = 0; i < CHAOS_FAULT_CLASSES; ++i) {
        if (i > 0) text += ' ';
        text += chaosFaultName(static_cast<ChaosFault>(i));
        text += '=';
        text += std::to_string(injected[static_cast<std::size_t>(i)]);
    }
    return text;
}

bool parseChaos(const char* text, ChaosDice& chaos) {
    // The text must be "SEED" or "SEED:RATE" and start with a digit, which keeps out the signs and
    // spaces that strtoull would accept.
    if (text == nullptr || !std::isdigit(static_cast<unsigned char>(*text))) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(text, &end, 10);
    if (errno != 0) return false;
    // The rate defaults to 50, and a given rate must lie in 2..1000000, so "42:" and "42:1" both
    // fail.
    long rate = 50;
    if (*end == ':') {
        const char* r = end + 1;
        if (!std::isdigit(static_cast<unsigned char>(*r))) return false;
        rate = std::strtol(r, &end, 10);
        if (errno != 0 || rate < 2 || rate > 1000000) return false;
    }
    // Any character left over, as in "42x", rejects the text.
    if (*end != '\0') return false;
    chaos.on = true;
    // The multiplication spreads the seed before it is forced odd.
    chaos.state = (seed * 0x9E3779B97F4A7C15ULL) | 1;  // xorshift wants a non-zero state
    chaos.rate = static_cast<int>(rate);
    return true;
}

// --- RS-232

Rs232Link::Rs232Link(Meter& meter, std::uint64_t seed) : meter_(meter), rng_(seed | 1) {}

std::string Rs232Link::receive(std::string_view bytes) {
    std::string out;
    // Each byte drives a small state machine, and out collects the bytes sent back. Once the link
    // is dropped or pulled, or a pull is pending, the rest of the input is ignored.
    for (char b : bytes) {
        if (faults_.dropped || faults_.pulled || pullRequest_) break;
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
                // EOT outside a frame asks for the pending reply.
                onAskForReply(out);
                break;
            case ACK:
                // An ACK closes a reply with EOT and records what it served only when a whole
                // reply was sent; a cut reply leaves replySent_ false.
                if (replySent_) {
                    out += EOT;  // the closing byte
                    noteServed();
                }
                replySent_ = false;
                break;
            case NAK:
                // Resends the intact framed reply, even after a dropped byte.
                if (replySent_) out += lastReply_;  // the PC asks again
                break;
            default:
                break;  // noise between frames
        }
    }
    return out;
}

bool Rs232Link::countFrame() {
    // Every frame is counted, including those the faults refuse.
    ++frames_;
    return countAgainst(faults_);
}

void Rs232Link::addGarbage(std::string& out) {
    out += junk(rng_);
}

int Rs232Link::takeDelayMs() {
    // Reading clears the value, so the caller applies each delay once.
    const int ms = delayMs_;
    delayMs_ = 0;
    return ms;
}

bool Rs232Link::takePullRequest() {
    // Clearing the request lets receive take input again.
    const bool pull = pullRequest_;
    pullRequest_ = false;
    return pull;
}

std::vector<ServedValue> Rs232Link::takeServed() {
    std::vector<ServedValue> out;
    // Swapping hands the records over and leaves the list empty.
    out.swap(served_);
    return out;
}

void noteServedReply(const std::string& command, const std::string& reply, long& fetched,
                     std::int64_t meterMs, std::vector<ServedValue>& out) {
    if (!isServedQuery(command)) return;
    const std::size_t space = command.find(' ');
    const std::string head = upper(command.substr(0, space));
    // A fetch gives one record, numbered 1, 2, ... by the caller's counter.
    if (head == "FE?") {
        ServedValue v;
        v.fetch = true;
        v.sequence = ++fetched;
        v.meterMs = meterMs;
        v.value = reply;
        out.push_back(std::move(v));
        return;
    }
    // A logger read-out: "<block>,<first memory number>" in, records out,
    // each the value alone or the value and seven date and time fields.
    const std::vector<std::string> params =
        splitCommas(space == std::string::npos ? std::string() : command.substr(space + 1));
    // Exactly two parameters are needed, and atoi turns non-numbers into 0.
    if (params.size() != 2) return;
    const int block = std::atoi(params[0].c_str());
    const int first = std::atoi(params[1].c_str());
    // DV? and any :ALL? read-out carry eight fields per record, and the others carry one. For "DV?
    // 3,10" with sixteen reply fields, records 10 and 11 of block 3 result, and a trailing partial
    // record is skipped.
    const bool dated = head == "DV?" || head.find(":ALL?") != std::string::npos;
    const std::vector<std::string> fields = splitCommas(reply);
    const std::size_t per = dated ? 8 : 1;
    for (std::size_t i = 0; i + per <= fields.size(); i += per) {
        ServedValue v;
        v.block = block;
        v.memory = first + static_cast<int>(i / per);
        v.value = fields[i];
        if (dated) {
            v.date = fields[i + 1] + ',' + fields[i + 2] + ',' + fields[i + 3];
            v.time =
                fields[i + 4] + ',' + fields[i + 5] + ',' + fields[i + 6] + ',' + fields[i + 7];
        }
        out.push_back(std::move(v));
    }
}

void Rs232Link::noteServed() {
    // Uses the command and reply saved when the reply was taken, not the latest frame.
    noteServedReply(replyCommand_, replyText_, fetched_, meter_.clock().nowMs(), served_);
}

void Rs232Link::onFrame(std::string& out) {
    // A new frame cancels the previous reply: an ACK or NAK after it no longer closes or resends
    // anything, and an armed reply fault is dropped.
    replySent_ = false;
    armedReply_.reset();
    meter_.dropReply();  // an answer not asked for is gone
    // A refused frame gets no answer at all.
    if (!countFrame()) return;
    std::optional<ChaosFault> fault = chaos_.draw(lineOf(frame_));
    // A reply fault drawn while another one waits is discarded uncounted.
    if (fault && isReplyFault(*fault)) {
        // Kept for the next frame that has a reply to spoil.
        if (!replyFault_) replyFault_ = fault;
        fault.reset();
    }
    // A missing ACK leaves the frame unanswered and unexecuted; a pulled cable also makes receive
    // ignore input until the request is taken.
    if (fault == ChaosFault::PulledCable || fault == ChaosFault::MissingAck) {
        chaos_.count(*fault);
        pullRequest_ = fault == ChaosFault::PulledCable;
        return;
    }
    // Every fault from here to the eot check answers before execution, so the meter never sees
    // that command.
    if (faults_.silence > 0) {
        --faults_.silence;
        return;
    }
    if (fault == ChaosFault::Nak) {
        chaos_.count(*fault);
        out += NAK;
        return;
    }
    if (faults_.nak > 0) {
        --faults_.nak;
        out += NAK;
        return;
    }
    // nakCommand is compared with the upper-cased line.
    if (!faults_.nakCommand.empty() && upper(lineOf(frame_)) == faults_.nakCommand) {
        out += NAK;
        return;
    }
    if (faults_.eot > 0) {
        --faults_.eot;
        out += EOT;
        return;
    }
    command_ = lineOf(frame_);
    bool ok = meter_.execute(command_);
    frame_.clear();
    // Junk goes out before the ACK or NAK.
    if (faults_.garbage > 0) {
        --faults_.garbage;
        addGarbage(out);
    }
    if (fault == ChaosFault::JunkByte) {
        chaos_.count(*fault);
        addGarbage(out);
    }
    if (fault == ChaosFault::Stall) {
        chaos_.count(*fault);
        // A stall delays past the timeout: a timeout of 1000 ms gives a 1500 ms delay.
        delayMs_ = chaos_.timeoutMs + chaos_.timeoutMs / 2;
    }
    // NAK here means the meter rejected the command.
    out += ok ? ACK : NAK;
    // A waiting reply fault is armed only when this command left a reply; otherwise it waits for a
    // later frame.
    if (replyFault_ && meter_.hasReply()) {
        armedReply_ = replyFault_;
        replyFault_.reset();
    }
}

void Rs232Link::onAskForReply(std::string& out) {
    // With nothing to say, the meter answers EOT.
    if (!meter_.hasReply()) {
        out += EOT;
        return;
    }
    replyText_ = meter_.takeReply();
    replyCommand_ = command_;
    // The framed reply is STX, text, CR LF and ETX, and it is kept for a resend after NAK.
    lastReply_.clear();
    lastReply_ += STX;
    lastReply_ += replyText_;
    lastReply_ += "\r\n";
    lastReply_ += ETX;
    const bool chaosCut = armedReply_ == ChaosFault::CutReply;
    // A cut sends the first half of the framed bytes, 6 of 13 for a nine-character text, and
    // leaves replySent_ false so that neither ACK nor NAK follows it up.
    if (faults_.cut > 0 || chaosCut) {
        if (chaosCut) {
            chaos_.count(ChaosFault::CutReply);
            armedReply_.reset();
        } else {
            --faults_.cut;
        }
        out += lastReply_.substr(0, lastReply_.size() / 2);
        replySent_ = false;
        return;
    }
    if (armedReply_ == ChaosFault::DroppedByte) {
        // One byte lost on the wire, anywhere in the framed reply.
        chaos_.count(*armedReply_);
        armedReply_.reset();
        std::string spoilt = lastReply_;
        // Any framed byte may go, STX and ETX included.
        const std::size_t at = static_cast<std::size_t>(nextRandom(rng_) % spoilt.size());
        spoilt.erase(at, 1);
        out += spoilt;
        // STX at the start, CR LF ETX at the end frame the text.
        const bool inText = at > 0 && at + 3 < lastReply_.size();
        // The note tells text from framing, for example "dropped-byte text 5/13 FE?".
        ServedValue note;
        note.note = std::string("dropped-byte ") + (inText ? "text " : "framing ") +
                    std::to_string(at) + "/" + std::to_string(lastReply_.size()) + " " +
                    command_.substr(0, command_.find(' '));
        served_.push_back(std::move(note));
        // replySent_ stays true so that the PC's NAK gets the intact reply.
        replySent_ = true;
        return;
    }
    if (armedReply_ == ChaosFault::LateReply) {
        chaos_.count(*armedReply_);
        // A late reply stays inside the timeout: a timeout of 1000 ms gives a 600 ms delay.
        delayMs_ = chaos_.timeoutMs * 6 / 10;
    }
    armedReply_.reset();
    out += lastReply_;
    replySent_ = true;
}

// --- GPIB

GpibDevice::GpibDevice(Meter& meter, std::uint64_t seed) : meter_(meter), rng_(seed | 1) {}

void GpibDevice::write(const std::string& bytes) {
    // A new message discards unread output and any fault armed for the previous reply.
    output_.clear();
    cutPending_ = false;
    armedReply_.reset();
    // A refused message is neither executed nor answered.
    if (!countAgainst(faults_)) return;
    const std::optional<GpibFault> fault = chaos_.draw();
    if (fault == GpibFault::DroppedConnection) {
        // The connection goes before the message reaches the meter.
        chaos_.count(*fault);
        dropRequest_ = true;
        return;
    }
    // The others wait for what they spoil: a reply, a service request.
    if (fault == GpibFault::LostServiceRequest) {
        // As on RS-232, a fault that finds one of its kind waiting is discarded uncounted.
        if (!srqFault_) srqFault_ = fault;
    } else if (fault && !replyFault_) {
        replyFault_ = fault;
    }
    // A silenced message is swallowed without being executed.
    if (faults_.silence > 0) {
        --faults_.silence;
        return;
    }
    command_ = lineOf(bytes);
    meter_.execute(command_);
    if (!meter_.hasReply()) return;
    replyText_ = meter_.takeReply();
    output_ = replyText_ + "\r\n";
    // whole_ marks a reply whose full reading should be recorded, and junk or a cut clears it.
    whole_ = true;
    if (faults_.garbage > 0) {
        --faults_.garbage;
        output_.insert(0, junk(rng_));
        whole_ = false;
    }
    // A cut keeps end from ever being signalled for this reply.
    if (faults_.cut > 0) {
        --faults_.cut;
        output_.resize(output_.size() / 2);
        cutPending_ = true;
        whole_ = false;
    }
    // The waiting fault is armed only when there is a reply; otherwise it stays for the next one.
    armedReply_ = replyFault_;
    replyFault_.reset();
}

bool GpibDevice::read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) {
    end = false;
    if (faults_.dropped || faults_.pulled) return false;
    if (output_.empty()) return false;
    // An armed fault hits the first read of a reply.
    if (armedReply_) {
        const GpibFault fault = *armedReply_;
        armedReply_.reset();
        chaos_.count(fault);
        if (fault == GpibFault::Stall) {
            // Nothing within the timeout; the reply that comes after it is
            // gone with the read that waited for it.
            delayMs_ = chaos_.timeoutMs + chaos_.timeoutMs / 2;
            output_.clear();
            return false;
        }
        if (fault == GpibFault::CutReply) {
            output_.resize(output_.size() / 2);
            cutPending_ = true;
            whole_ = false;
        } else {
            delayMs_ = chaos_.timeoutMs * 6 / 10;
        }
    }
    // A read takes up to maxBytes and stops just after the first EOS byte within them. For
    // example, "1.2345OHM\r\n" read with EOS '\r' gives ten bytes and leaves "\n", with end false.
    std::size_t n = std::min(maxBytes, output_.size());
    if (eosByte >= 0) {
        std::size_t pos = output_.find(static_cast<char>(eosByte));
        if (pos != std::string::npos && pos < n) n = pos + 1;
    }
    out.assign(output_, 0, n);
    output_.erase(0, n);
    // End is signalled when the output is empty, but never for a cut reply.
    end = output_.empty() && !cutPending_;
    // A served value is recorded once, when a whole reply has been read to its end.
    if (end && whole_) {
        noteServedReply(command_, replyText_, fetched_, meter_.clock().nowMs(), served_);
        whole_ = false;
    }
    return true;
}

bool GpibDevice::serviceRequested() {
    // Nothing is seen on a dropped or pulled link.
    if (faults_.dropped || faults_.pulled || !meter_.serviceRequested()) return false;
    if (srqFault_) {
        // Lost on the way: the request is taken back unseen.
        chaos_.count(*srqFault_);
        srqFault_.reset();
        meter_.serialPoll();
        return false;
    }
    return true;
}

int GpibDevice::takeDelayMs() {
    const int ms = delayMs_;
    delayMs_ = 0;
    return ms;
}

bool GpibDevice::takeDropRequest() {
    const bool drop = dropRequest_;
    dropRequest_ = false;
    return drop;
}

std::vector<ServedValue> GpibDevice::takeServed() {
    std::vector<ServedValue> out;
    out.swap(served_);
    return out;
}

std::uint8_t GpibDevice::serialPoll() {
    std::uint8_t stb = meter_.serialPoll();
    // Adds 0x10 while reply bytes wait unread in the device.
    if (!output_.empty()) stb |= 0x10;
    return stb;
}

bool GpibDevice::waitForServiceRequest(int timeoutMs) {
    Clock& clock = meter_.clock();
    // A negative timeout counts as zero.
    std::int64_t deadline = clock.nowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    // Waits from one meter event to the next until a request shows or the deadline passes, then
    // waits out the deadline and checks a last time. Each check passes through serviceRequested,
    // so a pending lost-SRQ fault can swallow a request here too.
    while (true) {
        if (serviceRequested()) return true;
        std::optional<std::int64_t> next = meter_.nextEventMs();
        if (faults_.dropped || faults_.pulled || !next || *next > deadline) {
            clock.waitUntil(deadline);
            return serviceRequested();
        }
        clock.waitUntil(*next);
    }
}

void GpibDevice::deviceClear() {
    // Clears the reply and the armed fault, but keeps faults that wait for a later reply or
    // service request.
    output_.clear();
    cutPending_ = false;
    armedReply_.reset();
    meter_.deviceClear();
}

void GpibDevice::goToLocal() {
    meter_.goToLocal();
}

}  // namespace metersim
