#pragma once
// What the system says about serial ports: the ports it reports (device,
// stable /dev/serial/by-id name, description, maker, serial number), whether
// a device path exists, and who may open it. All of it comes through one
// seam, the port-information source: the system's by default, a fake in
// tests.
//
// Also the COM mapping as the user sees it (COM1..16, each with its device
// path, where that path came from and whether it exists), a new mapping
// written into "ports.ini", and why an open failed, in words.

#include <memory>
#include <string>
#include <vector>

namespace hv7418::ports {

// One serial port the system reports.
struct DetectedPort {
    std::string device;        // e.g. /dev/ttyUSB0
    std::string byId;          // its /dev/serial/by-id/ name, or empty
    std::string description;   // e.g. "FT232R USB UART"
    std::string manufacturer;  // e.g. "FTDI"
    std::string serialNumber;

    // The name to keep in "ports.ini": the by-id name where there is one (it
    // survives re-plugging adapters in another order), else the device.
    const std::string& stableName() const { return byId.empty() ? device : byId; }
};

// Who may open a device path.
struct DeviceAccess {
    bool exists = false;
    bool readWrite = false;  // this user may open it for reading and writing
    std::string group{};     // the group that owns it (e.g. "dialout"), or empty
    std::string owner{};     // the user that owns it (e.g. "root"), or empty
    unsigned mode = 0;       // its permission bits (e.g. 0660)
    std::string target{};    // the device the path leads to (links followed); empty: the path
};

class PortInfoSource {
  public:
    virtual ~PortInfoSource() = default;
    // The ports with hardware behind them (phantom ports left out).
    virtual std::vector<DetectedPort> detectedPorts() = 0;
    virtual DeviceAccess access(const std::string& path) = 0;
    // The phantom ports the system lists (device paths): ttyS ports with no
    // hardware behind them, which the port list and the search skip.
    virtual std::vector<std::string> phantomPorts() { return {}; }
};

// nullptr restores the system's source (Qt's port information, the by-id
// folder, the file system).
void setPortInfoSource(std::shared_ptr<PortInfoSource> source);
PortInfoSource& portInfo();

// Where the device path of a COM number comes from.
enum class MappingSource { Environment, PortsFile, Default };

struct ComMapping {
    int number = 0;
    std::string device;  // empty: no device path
    MappingSource source = MappingSource::Default;
    bool present = false;            // the device path exists
    bool phantom = false;            // present, but a phantom port: no hardware behind it
    const char* sourceText() const;  // "environment", "ports.ini", "default"
};

// COM1..COM16 in order.
std::vector<ComMapping> comMappings();

// True when the device (or the device it leads to) is one of the phantom
// ports; "N phantom serial ports skipped (...)" for the list, or empty.
bool isPhantom(const std::string& device, const std::vector<std::string>& phantoms);
std::string skippedPortsText();

// Writes "COMn=DEVICE" into "ports.ini" (replacing the line of that number,
// keeping every other line as it was; the folder is created when missing).
// False when the number is outside 1..16, the device is empty or holds a
// line end, no ports-file folder is set, or the file cannot be written.
bool writeComMapping(int portNumber, const std::string& device);

// Why an open of the device failed, in words for the user, from what the
// serial library reported (Permission: no permission or busy, Missing: no
// such device) and the device's access; one cause only:
// - missing;
// - held by another program (a permission failure on a device this user may
//   open);
// - no permission, when the device's group may read and write it and is one
//   made for device access (dialout, uucp, plugdev, or the group of a tty
//   device that is no administrators' group): join that group;
// - no permission, else: only its owner (and a group that is not for device
//   access) may open it, and a udev rule or the device's group is the remedy.
//   No text ever advises joining an administrators' group such as root.
enum class OpenFailure { Permission, Missing, Other };
std::string openFailureText(const std::string& device, OpenFailure failure);
// True when that text is the one for a port that another program holds.
bool isBusyText(const std::string& text);

}  // namespace hv7418::ports
