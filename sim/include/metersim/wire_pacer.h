#pragma once
// Wire-speed pacing of one RS-232 line at 10 bits per byte, as a deadline
// clock in nanoseconds on a monotonic time the caller supplies. Bytes from
// the PC end on the wire at max(line free, arrival) + n byte times; the
// meter answers at once, and answer byte k is due (its last bit on the wire)
// at that end + (k + 1) byte times, never before the outgoing line is free.
// Every deadline is computed from the start of its turn, so the lateness of
// one wake-up is never carried into the next byte. Baud 0: unpaced, every
// byte is due at once.

#include <cstddef>
#include <cstdint>

namespace metersim {

class WirePacer {
  public:
    explicit WirePacer(int baud) : baud_(baud > 0 ? baud : 0) {}

    bool paced() const { return baud_ > 0; }
    // The wire time of `bytes` bytes (from the count, so no rounding adds up).
    std::int64_t wireNs(std::size_t bytes) const {
        return baud_ > 0 ? static_cast<std::int64_t>(bytes) * 10 * NS_PER_S / baud_ : 0;
    }

    // `bytes` from the PC seen at `arrival`: when the last of them ends on
    // the incoming wire (arrival itself when unpaced).
    std::int64_t received(std::size_t bytes, std::int64_t arrival) {
        if (baud_ == 0) return arrival;
        rxFree_ = (rxFree_ > arrival ? rxFree_ : arrival) + wireNs(bytes);
        return rxFree_;
    }

    // Starts an answer of `bytes` bytes that follows bytes ending at `after`.
    void startAnswer(std::size_t bytes, std::int64_t after) {
        answerStart_ = after > txFree_ ? after : txFree_;
        txFree_ = answerStart_ + wireNs(bytes);
    }
    // When byte k (from 0) of the current answer is due.
    std::int64_t dueNs(std::size_t k) const { return answerStart_ + wireNs(k + 1); }
    // How many bytes of the current answer are due by `now` (all of them, as
    // far as the caller has, when unpaced).
    std::size_t dueBy(std::int64_t now, std::size_t answerBytes) const {
        if (baud_ == 0) return answerBytes;
        if (now < answerStart_) return 0;
        if (now - answerStart_ >= wireNs(answerBytes)) return answerBytes;
        // Byte k is due when wireNs(k + 1) <= now - start, i.e. when
        // (k + 1) * 10 s < (now - start + 1 ns) * baud.
        return static_cast<std::size_t>(((now - answerStart_ + 1) * baud_ - 1) / (10 * NS_PER_S));
    }

  private:
    static constexpr std::int64_t NS_PER_S = 1000000000;
    std::int64_t baud_;
    std::int64_t rxFree_ = 0;       // when the incoming wire is free again
    std::int64_t txFree_ = 0;       // when the outgoing wire is free again
    std::int64_t answerStart_ = 0;  // the current answer's start
};

}  // namespace metersim
