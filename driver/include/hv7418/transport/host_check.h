#pragma once
// A check of this PC for what stands between a meter on a serial port and
// the program: the user's group, ModemManager, brltty, the latency timer of
// FTDI adapters, phantom ports, ports another program holds. It reads /sys,
// /proc, /run (the udev database, lock files), /etc/group, /etc/passwd and
// the udev rule folders below a root folder ("/" for this PC, a fake tree in
// tests) and the identity of the process; it changes nothing.
//
// One finding per line, each with what to do about it. A Problem stands in
// the way (dlv7418-cli doctor exits 1); Advice is worth doing but does not.

#include <string>
#include <vector>

namespace hv7418::host {

// Who runs the program: the user and the groups this process has (what
// `id` shows; a group joined since the login began is not among them).
struct Identity {
    unsigned uid = 0;
    std::string user;
    std::vector<unsigned> gids;
};
Identity currentIdentity();

struct HostView {
    std::string root = "/";
    Identity identity;
    int selfPid = 0;  // this process: its own open port is not another program's
};
// This PC as the process sees it: the root set with setCurrentRoot ("/"
// until then; tests point the program's check at a fake tree), this
// process's identity.
HostView currentHost();
void setCurrentRoot(const std::string& root);

// A serial port with hardware behind it.
struct SerialDevice {
    std::string name;           // ttyUSB0
    std::string device;         // /dev/ttyUSB0
    bool usb = false;           // a USB adapter (ttyUSB, ttyACM), else a built-in port (ttyS)
    std::string driver;         // ftdi_sio, ch341, cp210x, pl2303, cdc_acm, serial8250 ...
    std::string vendorId;       // USB vendor and product, four lower-case hex digits; empty
    std::string productId;      // for a built-in port
    std::string number;         // major:minor, as in the udev database's name
    std::string model() const;  // "FTDI", "CH340", "CP210x", "PL2303", else the driver's name
};

// The USB adapters and the built-in ports that have hardware, by name.
std::vector<SerialDevice> serialDevices(const std::string& root);

// The ttyS ports the kernel lists without hardware behind them, as device
// paths (/dev/ttyS4): those whose /sys/class/tty/NAME/type is 0 (unknown),
// or, with no such file on this PC, whose TIOCGSERIAL type is unknown.
std::vector<std::string> phantomPorts(const std::string& root);
// "28 phantom serial ports skipped (ttyS4..ttyS31: ...)"; empty for none.
std::string phantomSummary(const std::vector<std::string>& devices);

enum class Verdict { Ok, Advice, Problem };

struct Finding {
    Verdict verdict = Verdict::Ok;
    std::string topic;   // adapter, group, ModemManager, brltty, latency, phantom, held
    std::string text;    // what was found
    std::string remedy;  // what to do; empty when nothing needs doing
};

// Every check, in the order above.
std::vector<Finding> checkHost(const HostView& view);

// "[problem] TEXT. Remedy: REMEDY" (ok, advice, problem).
std::string findingLine(const Finding& finding);
bool anyProblem(const std::vector<Finding>& findings);

// The name of the udev rule the package installs, and whether a rule of
// that name is in force below root (in /etc, /run, /usr/lib or /lib
// udev/rules.d, the first that has it, not masked by a link to /dev/null or
// an empty file): its path, or empty.
inline constexpr const char* PACKAGE_RULE_NAME = "60-dlv7418-serial.rules";
std::string activeRule(const std::string& root, const std::string& name);

}  // namespace hv7418::host
