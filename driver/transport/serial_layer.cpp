// Port-number operations over the installed serial back end.
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "hv7418/status.h"
#include "hv7418/transport/serial.h"
#include "serial_qt.h"

namespace hv7418::serial {

namespace {

// Process-wide state behind every Serial_ function; the 17-slot arrays let port numbers 1 to 16
// index them directly.
struct Layer {
    std::shared_ptr<SerialBackend> backend;
    std::array<std::unique_ptr<SerialPort>, 17> ports;  // index 1..16
    std::array<double, 17> timeoutSeconds{};            // as last set, per port
    // -1 means no timeout has been set since the open, so reads use the port's own.
    std::array<long long, 17> timeoutMs{};              // the same in milliseconds
    std::string openProblem;                            // of the last open
};

Layer& layer() {
    static Layer instance;
    return instance;
}

SerialBackend& backend() {
    Layer& l = layer();
    // A QtSerialBackend is made on first use unless Serial_SetBackend supplied another.
    if (!l.backend) l.backend = std::make_shared<QtSerialBackend>();
    return *l.backend;
}

SerialPort* portOf(int number) {
    if (number < 1 || number > 16) return nullptr;
    return layer().ports[static_cast<size_t>(number)].get();
}

}  // namespace

long long SerialBackend::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Every open port is closed and dropped first, because it came from the old backend; a null
// backend brings back the Qt one on next use.
void Serial_SetBackend(std::shared_ptr<SerialBackend> newBackend) {
    Layer& l = layer();
    for (auto& port : l.ports) {
        if (port) port->close();
        port.reset();
    }
    l.backend = std::move(newBackend);
}

int Serial_Open(int portNumber, int baud) {
    // Cleared first so an earlier failure's text never shows; QtSerialPort::open fills it when its
    // own open fails.
    layer().openProblem.clear();
    if (portNumber < 1 || portNumber > 16) return SERIAL_ERR_BAD_PORT;
    auto& slot = layer().ports[static_cast<size_t>(portNumber)];
    // Reopening closes the old port first, so the device is free for the new open.
    if (slot) {
        slot->close();
        slot.reset();
    }
    std::unique_ptr<SerialPort> port;
    const int err = backend().open(portNumber, baud, port);
    if (err != 0) return err;
    // Covers a backend that reports success without handing back a port.
    if (!port) return SERIAL_ERR_OPEN_FAILED;
    slot = std::move(port);
    layer().timeoutMs[static_cast<size_t>(portNumber)] = -1;  // the port's own until set
    return 0;
}

std::string Serial_OpenProblem() {
    return layer().openProblem;
}

void Serial_SetOpenProblem(const std::string& text) {
    layer().openProblem = text;
}

int Serial_Close(int portNumber) {
    SerialPort* port = portOf(portNumber);
    if (!port) return SERIAL_ERR_NOT_OPEN;
    const int err = port->close();
    // The slot is emptied even when close reports an error.
    layer().ports[static_cast<size_t>(portNumber)].reset();
    return err;
}

int Serial_SetTimeout(int portNumber, double seconds) {
    SerialPort* port = portOf(portNumber);
    if (!port) return SERIAL_ERR_NOT_OPEN;
    const int err = port->setTimeout(seconds);
    if (err == 0) {
        layer().timeoutSeconds[static_cast<size_t>(portNumber)] = seconds;
        const double ms = seconds * 1000.0;
        // Rounded to the nearest millisecond, so 0.25 s gives 250 ms; very large values stop at
        // 10^15 ms, inside long long.
        layer().timeoutMs[static_cast<size_t>(portNumber)] =
            ms >= 1e15 ? 1'000'000'000'000'000LL : static_cast<long long>(ms + 0.5);
    }
    return err;
}

long long Serial_NowMs() {
    return backend().nowMs();
}

long long Serial_TimeoutMs(int portNumber) {
    return portOf(portNumber) ? layer().timeoutMs[static_cast<size_t>(portNumber)] : -1;
}

// Waits until the configured timeout or the absolute deadline, whichever comes first. With a 1000
// ms timeout and a deadline 300 ms away, this read runs with 0.3 s and the timeout is then set
// back; a passed deadline gives a read with no wait.
int Serial_ReadByteBy(int portNumber, unsigned char& byte, long long deadlineMs) {
    SerialPort* port = portOf(portNumber);
    if (!port) return SERIAL_ERR_NOT_OPEN;
    const size_t index = static_cast<size_t>(portNumber);
    const long long configured = layer().timeoutMs[index];
    if (configured < 0) return port->readByte(byte);
    long long left = deadlineMs - backend().nowMs();
    if (left < 0) left = 0;
    if (left > configured) left = configured;
    if (left == configured) return port->readByte(byte);
    port->setTimeout(static_cast<double>(left) / 1000.0);
    const int err = port->readByte(byte);
    // Put back even when the read failed, from the seconds value as last set.
    port->setTimeout(layer().timeoutSeconds[index]);
    return err;
}

int Serial_Write(int portNumber, const char* data, std::size_t size) {
    SerialPort* port = portOf(portNumber);
    return port ? port->write(data, size) : SERIAL_ERR_NOT_OPEN;
}

int Serial_ReadByte(int portNumber, unsigned char& byte) {
    SerialPort* port = portOf(portNumber);
    return port ? port->readByte(byte) : SERIAL_ERR_NOT_OPEN;
}

// Returns 0 for any open port.
int Serial_DiscardInput(int portNumber) {
    SerialPort* port = portOf(portNumber);
    if (!port) return SERIAL_ERR_NOT_OPEN;
    port->discardInput();
    return 0;
}

bool Serial_IsOpen(int portNumber) {
    return portOf(portNumber) != nullptr;
}

}  // namespace hv7418::serial
