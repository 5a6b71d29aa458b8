// Port-number operations over the installed serial back end.
#include <array>
#include <memory>

#include "hv7418/status.h"
#include "hv7418/transport/serial.h"
#include "serial_qt.h"

namespace hv7418::serial {

namespace {

struct Layer {
    std::shared_ptr<SerialBackend> backend;
    std::array<std::unique_ptr<SerialPort>, 17> ports;  // index 1..16
};

Layer& layer() {
    static Layer instance;
    return instance;
}

SerialBackend& backend() {
    Layer& l = layer();
    if (!l.backend) l.backend = std::make_shared<QtSerialBackend>();
    return *l.backend;
}

SerialPort* portOf(int number) {
    if (number < 1 || number > 16) return nullptr;
    return layer().ports[static_cast<size_t>(number)].get();
}

}  // namespace

void Serial_SetBackend(std::shared_ptr<SerialBackend> newBackend) {
    Layer& l = layer();
    for (auto& port : l.ports) {
        if (port) port->close();
        port.reset();
    }
    l.backend = std::move(newBackend);
}

int Serial_Open(int portNumber, int baud) {
    if (portNumber < 1 || portNumber > 16) return SERIAL_ERR_BAD_PORT;
    auto& slot = layer().ports[static_cast<size_t>(portNumber)];
    if (slot) {
        slot->close();
        slot.reset();
    }
    std::unique_ptr<SerialPort> port;
    const int err = backend().open(portNumber, baud, port);
    if (err != 0) return err;
    if (!port) return SERIAL_ERR_OPEN_FAILED;
    slot = std::move(port);
    return 0;
}

int Serial_Close(int portNumber) {
    SerialPort* port = portOf(portNumber);
    if (!port) return SERIAL_ERR_NOT_OPEN;
    const int err = port->close();
    layer().ports[static_cast<size_t>(portNumber)].reset();
    return err;
}

int Serial_SetTimeout(int portNumber, double seconds) {
    SerialPort* port = portOf(portNumber);
    return port ? port->setTimeout(seconds) : SERIAL_ERR_NOT_OPEN;
}

int Serial_Write(int portNumber, const char* data, std::size_t size) {
    SerialPort* port = portOf(portNumber);
    return port ? port->write(data, size) : SERIAL_ERR_NOT_OPEN;
}

int Serial_ReadByte(int portNumber, unsigned char& byte) {
    SerialPort* port = portOf(portNumber);
    return port ? port->readByte(byte) : SERIAL_ERR_NOT_OPEN;
}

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
