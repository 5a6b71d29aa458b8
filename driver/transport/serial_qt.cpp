#include "serial_qt.h"

#include <poll.h>
#include <sys/file.h>

#include <QDeadlineTimer>
#include <QSerialPort>

#include <cmath>
#include <limits>

#include "hv7418/status.h"
#include "hv7418/transport/port_info.h"
#include "hv7418/transport/port_map.h"
#include "serial_qt_wait.h"
#include "serial_tty_hold.h"

namespace hv7418::serial {

PortWaitVerdict judgeFailedWait(QSerialPort::SerialPortError error, short pollEvents) {
    if (pollEvents & (POLLHUP | POLLERR | POLLNVAL)) return PortWaitVerdict::Gone;
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
            return PortWaitVerdict::Gone;
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
        case QSerialPort::NoError:
            return PortWaitVerdict::KeepWaiting;
        default:
            return PortWaitVerdict::Failed;
    }
}

namespace {

ports::OpenFailure openFailure(QSerialPort::SerialPortError error) {
    // Qt reports a device held by another program (its lock file, or an
    // exclusive open) as a permission error too; the device's own access
    // tells the two apart (ports::openFailureText).
    switch (error) {
        case QSerialPort::PermissionError:
            return ports::OpenFailure::Permission;
        case QSerialPort::DeviceNotFoundError:
            return ports::OpenFailure::Missing;
        default:
            return ports::OpenFailure::Other;
    }
}

}  // namespace

short pollEventsNow(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return 0;
    return p.revents;
}

namespace {

class QtSerialPort final : public SerialPort {
  public:
    explicit QtSerialPort(const QString& path) : path_(path.toStdString()) {
        port_.setPortName(path);
    }
    ~QtSerialPort() override { close(); }

    int open(int baud) {
        if (!port_.open(QIODevice::ReadWrite)) {
            Serial_SetOpenProblem(ports::openFailureText(path_, openFailure(port_.error())));
            return SERIAL_ERR_OPEN_FAILED;
        }
        // The device itself is locked, not its name: a second client that
        // reaches it by another path (a symbolic link) is refused as well.
        // The lock belongs to the open descriptor, so it ends with the
        // process however that ends, and leaves no file behind.
        if (::flock(static_cast<int>(port_.handle()), LOCK_EX | LOCK_NB) != 0) {
            port_.close();
            Serial_SetOpenProblem(ports::openFailureText(path_, ports::OpenFailure::Permission));
            return SERIAL_ERR_OPEN_FAILED;
        }
        // No other program may open the device while we hold it (Qt Serial
        // Port asks the same; ours does not rest on that), and an adapter
        // passes received bytes on at once instead of after its latency
        // timer. Neither is an error where the device cannot do it.
        tty_ = holdTty(static_cast<int>(port_.handle()));
        if (!port_.setBaudRate(baud) || !port_.setDataBits(QSerialPort::Data8) ||
            !port_.setParity(QSerialPort::NoParity) || !port_.setStopBits(QSerialPort::OneStop) ||
            !port_.setFlowControl(QSerialPort::NoFlowControl)) {
            close();
            return SERIAL_ERR_CONFIG;
        }
        return 0;
    }

    int setTimeout(double seconds) override {
        if (!(seconds >= 0)) return SERIAL_ERR_CONFIG;
        const double ms = seconds * 1000.0;
        timeoutMs_ = ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                          : static_cast<int>(std::lround(ms));
        return 0;
    }

    int write(const char* data, std::size_t size) override {
        if (gone_) return SERIAL_ERR_GONE;
        port_.clearError();
        const qint64 written = port_.write(data, static_cast<qint64>(size));
        if (written != static_cast<qint64>(size)) return judge(SERIAL_ERR_IO);
        QDeadlineTimer deadline(timeoutMs_);
        while (port_.bytesToWrite() > 0) {
            port_.clearError();
            port_.waitForBytesWritten(remaining(deadline));
            if (port_.bytesToWrite() == 0) break;
            // The wait also reads what arrives meanwhile, so its failure may
            // be a read that found nothing: not a reason to give up the write.
            const int err = judge(SERIAL_ERR_TIMEOUT, &deadline);
            if (err != 0) return err;
        }
        return 0;
    }

    int readByte(unsigned char& byte) override {
        if (gone_) return SERIAL_ERR_GONE;
        QDeadlineTimer deadline(timeoutMs_);
        while (port_.bytesAvailable() <= 0) {
            port_.clearError();
            port_.waitForReadyRead(remaining(deadline));
            if (port_.bytesAvailable() > 0) break;
            const int err = judge(SERIAL_ERR_TIMEOUT, &deadline);
            if (err != 0) return err;
        }
        char c = 0;
        if (!port_.getChar(&c)) return judge(SERIAL_ERR_IO);
        byte = static_cast<unsigned char>(c);
        return 0;
    }

    void discardInput() override {
        if (gone_) return;
        port_.clear(QSerialPort::Input);
        // Bytes Qt already holds in its own buffer are dropped as well.
        if (port_.bytesAvailable() > 0) port_.readAll();
    }

    int close() override {
        if (!port_.isOpen()) return 0;
        releaseTty(static_cast<int>(port_.handle()), tty_);
        tty_ = {};
        port_.close();
        return 0;
    }

  private:
    static int remaining(const QDeadlineTimer& deadline) {
        const qint64 ms = deadline.remainingTime();
        return ms < 0 ? 0 : static_cast<int>(ms);
    }

    // Decides on a failed call: 0 to wait on (a wait, given by its deadline,
    // that ended without its bytes while the line is fine and time is left),
    // else the failure. The one rule of judgeFailedWait serves waits and
    // calls that did not wait alike. A port that is gone stays gone, so
    // later calls fail at once instead of spinning on a device that keeps
    // reporting errors.
    int judge(int fallback, const QDeadlineTimer* deadline = nullptr) {
        const QSerialPort::SerialPortError err = port_.error();
        switch (judgeFailedWait(err, pollEventsNow(static_cast<int>(port_.handle())))) {
            case PortWaitVerdict::Gone:
                gone_ = true;
                return SERIAL_ERR_GONE;
            case PortWaitVerdict::KeepWaiting:
                return deadline != nullptr && !deadline->hasExpired() ? 0 : fallback;
            case PortWaitVerdict::Failed:
                break;
        }
        return err == QSerialPort::WriteError ? SERIAL_ERR_IO : fallback;
    }

    std::string path_;
    QSerialPort port_;
    int timeoutMs_ = 10000;
    bool gone_ = false;
    TtyHold tty_;  // what the open asked of the device, put back at close
};

}  // namespace

int QtSerialBackend::open(int portNumber, int baud, std::unique_ptr<SerialPort>& port) {
    const std::string path = ports::devicePath(portNumber);
    if (path.empty()) return SERIAL_ERR_BAD_PORT;
    auto qtPort = std::make_unique<QtSerialPort>(QString::fromStdString(path));
    const int err = qtPort->open(baud);
    if (err != 0) return err;
    port = std::move(qtPort);
    return 0;
}

}  // namespace hv7418::serial
