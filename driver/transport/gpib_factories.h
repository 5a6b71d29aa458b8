#pragma once
// Factories of the GPIB back ends that talk to real hardware.
#include <memory>
#include <string>

#include "hv7418/transport/gpib.h"

namespace hv7418::gpib {

// The system's NI-488.2-compatible library, loaded at run time.
std::shared_ptr<GpibBackend> makeNi488Backend(std::string& error);
// A Prologix-style GPIB-Ethernet controller at host:port.
std::shared_ptr<GpibBackend> makePrologixBackend(const std::string& host, int port,
                                                 std::string& error);

}  // namespace hv7418::gpib
