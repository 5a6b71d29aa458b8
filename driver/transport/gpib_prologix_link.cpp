/*
 * Carries newline-ended text lines to and from a GPIB-Ethernet controller over a single blocking
 * QTcpSocket. connect replaces any earlier socket and disconnect aborts it. send and readLine turn
 * one timeout into a deadline and work out each wait from the time that remains. They return Gone
 * as soon as the socket leaves the connected state or the peer closes. discardPending clears
 * unrequested input, and escape prepares raw data bytes.
 */
#include "gpib_prologix_link.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>

namespace hv7418::gpib {

namespace {

constexpr char ESC = 0x1B;

QDeadlineTimer deadlineOf(int timeoutMs) {
    // A negative timeout means no limit. A timeout of 0 gives a deadline that has already passed,
    // so a call still takes what is buffered before it reports Timeout.
    return timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
}

int waitMs(const QDeadlineTimer& deadline) {
    // Turns the deadline into a wait for Qt's waitFor calls: -1 for no limit, and 0 once the
    // deadline has passed, so a late wait returns at once.
    if (deadline.isForever()) return -1;
    const qint64 left = deadline.remainingTime();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

PrologixLink::PrologixLink(std::string host, int port) : host_(std::move(host)), port_(port) {}

PrologixLink::~PrologixLink() {
    disconnect();
}

bool PrologixLink::connect(int timeoutMs, std::string& error) {
    // Any earlier socket is aborted first, so a reconnect never leaves two connections open.
    disconnect();
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
    if (!socket_->waitForConnected(timeoutMs)) {
        error = "the GPIB-Ethernet controller at " + where() +
                " is not reachable: " + socket_->errorString().toStdString();
        // Dropping the failed socket makes connected() false, and later send and readLine calls
        // then return Gone.
        socket_.reset();
        return false;
    }
    // Controller lines are short; send each at once.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void PrologixLink::disconnect() {
    if (!socket_) return;
    socket_->abort();
    socket_.reset();
}

bool PrologixLink::connected() const {
    return socket_ && !gone();
}

bool PrologixLink::gone() const {
    // The state alone can still read as connected after the peer has closed; the error code covers
    // that case.
    return socket_->state() != QAbstractSocket::ConnectedState ||
           socket_->error() == QAbstractSocket::RemoteHostClosedError;
}

PrologixLink::Result PrologixLink::send(const QByteArray& text, int timeoutMs) {
    if (!socket_ || gone()) return Result::Gone;
    QByteArray line = text;
    line.append('\n');
    // A short write into the socket's buffer is treated as a lost link.
    if (socket_->write(line) != line.size()) return Result::Gone;
    const QDeadlineTimer deadline = deadlineOf(timeoutMs);
    while (socket_->bytesToWrite() > 0) {
        if (gone()) return Result::Gone;
        if (deadline.hasExpired()) return Result::Timeout;
        // A wait that only ran out of time loops back, so the deadline check returns Timeout; any
        // other failure means Gone.
        if (!socket_->waitForBytesWritten(waitMs(deadline))) {
            if (gone() || socket_->error() != QAbstractSocket::SocketTimeoutError)
                return Result::Gone;
        }
    }
    return Result::Ok;
}

PrologixLink::Result PrologixLink::readLine(QByteArray& line, long keepMax, int timeoutMs,
                                            bool& overflow) {
    line.clear();
    overflow = false;
    if (!socket_) return Result::Gone;
    const auto keep = [&](const QByteArray& part) {
        // Example: keepMax 10, 8 bytes kept, a 5-byte part arrives: 2 bytes are kept and overflow
        // is set. With no room left nothing more is appended, but the socket still consumes the
        // whole line.
        const qsizetype room = keepMax - line.size();
        if (part.size() > room) overflow = true;
        line.append(part.left(room > 0 ? room : 0));
    };
    const QDeadlineTimer deadline = deadlineOf(timeoutMs);
    int failedWaits = 0;
    for (;;) {
        // What has arrived counts even when the peer has gone meanwhile.
        if (socket_->canReadLine()) {
            keep(socket_->readLine());
            return Result::Ok;
        }
        // Partial input is moved into line, so a Timeout returns what came so far.
        if (socket_->bytesAvailable() > 0) keep(socket_->readAll());
        if (gone()) return Result::Gone;
        if (deadline.hasExpired()) return Result::Timeout;
        if (!socket_->waitForReadyRead(waitMs(deadline))) {
            if (socket_->error() == QAbstractSocket::SocketTimeoutError) continue;
            // A closing peer can end a wait before the socket says so; never
            // spin on a wait that keeps failing.
            if (++failedWaits >= 3) return Result::Gone;
        }
    }
}

void PrologixLink::discardPending() {
    if (!socket_) return;
    // Also what the system has received and the socket not yet taken in
    // (bounded: a peer that keeps talking does not hold the caller here).
    int rounds = 0;
    do {
        socket_->readAll();
    } while (++rounds < 64 && !gone() && socket_->waitForReadyRead(0));
}

QByteArray PrologixLink::escape(const char* data, long count) {
    QByteArray out;
    out.reserve(count + 8);
    for (long i = 0; i < count; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n' || c == ESC || c == '+') out.append(ESC);
        out.append(c);
    }
    return out;
}

}  // namespace hv7418::gpib
