#pragma once
// Port numbers 1..16 to device paths, and the GPIB back-end choice.
//
// Order of precedence for COM n:
//   0. a device set for the port in this process with setDeviceOverride (the
//      meter search borrows a free number this way while it tries a device);
//   1. the environment variable DLV7418_COMn (DLV7418_COM1 .. DLV7418_COM16);
//   2. a line "COMn=PATH" in the file "ports.ini" in the folder set by
//      setPortsFileFolder (the program data folder);
//   3. the platform default: on Linux COM1..COM4 are /dev/ttyS0..3 and
//      COM5..COM16 are /dev/ttyUSB0..11; on Windows COMn.
// The GPIB back end: the environment variable DLV7418_GPIB, else a line
// "GPIB=..." in the same file, else "ni488" (the system's NI-488.2-compatible
// library). Values: "ni488", "prologix://HOST:PORT" (port 1234 if omitted),
// "inproc" (the in-process bus, for tests).

#include <string>

namespace hv7418::ports {

inline constexpr int FIRST_PORT = 1;
inline constexpr int LAST_PORT = 16;
inline constexpr const char* PORTS_FILE_NAME = "ports.ini";

std::string defaultDevicePath(int portNumber);
// The path COM n maps to now, by the order above; empty for a number outside 1..16.
std::string devicePath(int portNumber);
// Points COM n at the device from now on in this process; an empty path
// removes the override.
void setDeviceOverride(int portNumber, const std::string& path);
// The folder that holds "ports.ini" (the program data folder), given by the
// caller at start-up; until then no ports file is read.
void setPortsFileFolder(const std::string& folder);
// Where the file is read from: that folder + "/ports.ini"; empty when unset.
std::string portsFilePath();
// The GPIB back-end setting by the order above.
std::string gpibBackendSetting();

}  // namespace hv7418::ports
