#pragma once
// What a wait on a Qt serial port means when it ended without the bytes it
// waited for. Qt reports a read error whenever a read finds nothing after the
// port signalled readiness; that happens on a live line too (the far end of a
// pseudo-terminal flushing the input queue between the readiness and the
// read), so the error alone does not tell a vanished port. A port that is
// really gone (adapter pulled, far end of a pty closed) shows a hang-up, an
// error or an invalid descriptor when polled.
#include <QSerialPort>

namespace hv7418::serial {

enum class PortWaitVerdict {
    KeepWaiting,  // nothing is wrong with the line: wait on until the deadline
    Gone,         // the device vanished: every later call fails at once
    Failed,       // the operation failed (timeout, write error); the port stays
};

PortWaitVerdict judgeFailedWait(QSerialPort::SerialPortError error, short pollEvents);

// The events poll() reports on the descriptor right now (POLLIN, POLLHUP,
// POLLERR, POLLNVAL), without waiting.
short pollEventsNow(int fd);

}  // namespace hv7418::serial
