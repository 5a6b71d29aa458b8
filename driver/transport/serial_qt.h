#pragma once
// The default serial back end: Qt Serial Port used in blocking mode.
#include "hv7418/transport/serial.h"

namespace hv7418::serial {

class QtSerialBackend final : public SerialBackend {
  public:
    int open(int portNumber, int baud, std::unique_ptr<SerialPort>& port) override;
};

}  // namespace hv7418::serial
