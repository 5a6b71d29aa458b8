#pragma once
// The serial layer under the RS-232 framing: ports addressed by number 1..16,
// each a byte stream with a timeout for every read and write. Errors are the
// negative SERIAL_ERR_* numbers of status.h. The framing bounds a whole reply
// by one deadline: Serial_ReadByteBy gives each read only the time left.
//
// The default back end opens real devices and pseudo-terminals through Qt
// Serial Port, mapping a port number to a device path (see port_map.h). Tests
// may install another back end (an in-process peer) with
// Serial_SetBackend().

#include <cstddef>
#include <memory>
#include <string>

namespace hv7418::serial {

// One open port.
class SerialPort {
  public:
    virtual ~SerialPort() = default;
    virtual int setTimeout(double seconds) = 0;                 // 0 or error
    virtual int write(const char* data, std::size_t size) = 0;  // 0 or error; all bytes or error
    virtual int readByte(unsigned char& byte) = 0;              // 0, SERIAL_ERR_TIMEOUT, or error
    virtual void discardInput() = 0;
    virtual int close() = 0;  // 0 or error
};

// Opens ports by number.
class SerialBackend {
  public:
    virtual ~SerialBackend() = default;
    // 8 data bits, no parity, 1 stop bit, the given baud rate.
    virtual int open(int portNumber, int baud, std::unique_ptr<SerialPort>& port) = 0;
    // Milliseconds of a monotonic clock that the ports' waits follow: the
    // steady clock, or a virtual one in tests.
    virtual long long nowMs() const;
};

// nullptr restores the default (Qt Serial Port) back end.
void Serial_SetBackend(std::shared_ptr<SerialBackend> backend);

// The port-number operations the driver uses. Each returns 0 or a negative
// SERIAL_ERR_* number; operations on a port that is not open give
// SERIAL_ERR_NOT_OPEN (-3).
int Serial_Open(int portNumber, int baud);
int Serial_Close(int portNumber);
int Serial_SetTimeout(int portNumber, double seconds);
int Serial_Write(int portNumber, const char* data, std::size_t size);
int Serial_ReadByte(int portNumber, unsigned char& byte);
// The back end's clock, and the timeout last set on a port in milliseconds
// (-1 when the port is not open or has no timeout set through this layer).
long long Serial_NowMs();
long long Serial_TimeoutMs(int portNumber);
// Reads one byte waiting no later than deadlineMs (of Serial_NowMs); a byte
// already there is taken even when the deadline has passed. The port's own
// timeout is the same afterwards.
int Serial_ReadByteBy(int portNumber, unsigned char& byte, long long deadlineMs);
int Serial_DiscardInput(int portNumber);
bool Serial_IsOpen(int portNumber);
// Why the last Serial_Open failed, in words for the user (no permission,
// with the device's group; held by another program; missing); empty when it
// succeeded or the back end had nothing to say. Back ends set it.
std::string Serial_OpenProblem();
void Serial_SetOpenProblem(const std::string& text);

}  // namespace hv7418::serial
