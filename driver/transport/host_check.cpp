/*
 * Checks a Linux host, or a system tree below another root directory, for what keeps a serial
 * meter port from working. It lists serial ports from sysfs, checks group access, looks for
 * ModemManager and brltty with their udev rules, reads USB-serial latency timers, finds phantom
 * ttyS ports and finds other processes holding a port. checkHost gathers the devices and processes
 * once and hands them to each check in a fixed order. Each check appends Findings with a verdict,
 * a text and an optional remedy. Every file path goes through under(), and calls that need the
 * live system (getgrgid, opening a port) run only for the real root.
 */
#include "hv7418/transport/host_check.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace hv7418::host {

namespace {

namespace fs = std::filesystem;

// The adapters the package's udev rule names (USB vendor, its products).
struct AdapterKind {
    // Lowercase hex, compared with sysfs idVendor values after lowerHex.
    const char* vendor;
    // Lowercase hex; claimedAdapters builds both the ATTRS form and the kernel PRODUCT form from
    // these.
    std::vector<const char*> products;
    const char* model;
};
const AdapterKind ADAPTERS[] = {
    {"0403", {"6001", "6010", "6011", "6014", "6015"}, "FTDI"},
    {"1a86", {"7523", "5523", "55d4"}, "CH340"},
    {"10c4", {"ea60", "ea70", "ea71"}, "CP210x"},
    {"067b", {"2303", "23a3"}, "PL2303"},
};

// Order matters: activeRule takes the first folder that holds a given file name.
const char* const RULE_FOLDERS[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                    "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};

// An empty root and "/" both mean the running system.
bool isRealRoot(const std::string& root) {
    return root.empty() || root == "/";
}

// A path of the PC below the root.
std::string under(const std::string& root, const std::string& path) {
    if (isRealRoot(root)) return path;
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + path;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // Example: "  0403\n" gives "0403"; a text of only blanks gives an empty string.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The first line of a small file (a sysfs attribute), trimmed; empty when unreadable.
std::string firstLine(const std::string& path) {
    std::string text;
    if (!readFile(path, text)) return {};
    return trimmed(text.substr(0, text.find('\n')));
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // Errors end the listing quietly, so a missing folder gives an empty list. Sorting keeps
    // findings in a stable name order.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string linkTarget(const std::string& path) {
    char buffer[4096];
    // readlink does not add a terminator, so the length it returns sizes the string. Failure, or a
    // path that is not a link, gives an empty string.
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool startsWith(const std::string& text, const char* prefix) {
    // rfind starting at position 0 only tests whether text begins with prefix.
    return text.rfind(prefix, 0) == 0;
}

bool allDigits(const std::string& text) {
    // An empty text counts as not numeric, so empty sysfs values and non-pid names are rejected.
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "ttyS4..ttyS31" for a run of numbers, runs joined by ", ".
std::string compactNames(std::vector<std::string> names) {
    // Splits a name into its stem and trailing number: "ttyS12" gives "ttyS" and 12. A name with
    // no trailing digits returns false and is printed alone.
    auto split = [](const std::string& name, std::string& stem, long& number) {
        const auto digits = name.find_last_not_of("0123456789") + 1;
        if (digits >= name.size()) return false;
        stem = name.substr(0, digits);
        number = std::stol(name.substr(digits));
        return true;
    };
    std::string out;
    std::size_t i = 0;
    while (i < names.size()) {
        std::string stem;
        long first = 0;
        std::size_t j = i + 1;
        if (split(names[i], stem, first)) {
            std::string nextStem;
            long next = 0;
            // A run grows while the next name has the same stem and a number equal to first plus
            // its distance. Example: ttyS4, ttyS5, ttyS6, ttyS9 gives "ttyS4..ttyS6, ttyS9". Runs
            // are found only among neighbours, so names must already be in numeric order.
            while (j < names.size() && split(names[j], nextStem, next) && nextStem == stem &&
                   next == first + static_cast<long>(j - i)) {
                ++j;
            }
        }
        if (!out.empty()) out += ", ";
        out += names[i];
        // A run of exactly two is written as "a, b" rather than "a..b".
        if (j - i > 1) out += (j - i > 2 ? ".." : ", ") + names[j - 1];
        i = j;
    }
    return out;
}

std::string lowerHex(const std::string& text) {
    std::string out = trimmed(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Hex digits without leading zeros, as the kernel writes PRODUCT= ("403").
std::string noLeadingZeros(const std::string& hex) {
    const auto first = hex.find_first_not_of('0');
    // An empty or all-zero input gives "0". Example: "0403" gives "403", and "6001" stays as it
    // is.
    return first == std::string::npos ? "0" : hex.substr(first);
}

const AdapterKind* kindOf(const std::string& vendor) {
    for (const AdapterKind& kind : ADAPTERS) {
        // vendor must already be lowercase hex to match.
        if (vendor == kind.vendor) return &kind;
    }
    return nullptr;
}

// The value of KEY=="..." in a rule line, or empty.
std::string matchValue(const std::string& line, const std::string& key) {
    // Example: key ATTRS{idVendor} on a line holding ATTRS{idVendor}=="0403" gives "0403". Only
    // the first occurrence counts, and a missing closing quote gives an empty string.
    const auto at = line.find(key + "==\"");
    if (at == std::string::npos) return {};
    const auto begin = at + key.size() + 3;
    const auto end = line.find('"', begin);
    return end == std::string::npos ? std::string() : line.substr(begin, end - begin);
}

// alternatives are separated by '|', as in "0403|1a86". Each part is trimmed and lowered before
// comparing; value must already be lowercase, and "*" matches anything.
bool onePattern(const std::string& alternatives, const std::string& value) {
    std::istringstream parts(alternatives);
    for (std::string part; std::getline(parts, part, '|');) {
        if (lowerHex(part) == value || part == "*") return true;
    }
    return false;
}

// Whether a rule file tells ModemManager to leave the adapter alone: a line
// that sets ID_MM_DEVICE_IGNORE and matches its vendor and product (any
// product when it names none).
bool ruleIgnores(const std::string& ruleText, const SerialDevice& device) {
    std::istringstream lines(ruleText);
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        // This is a literal text match, so a differently spaced assignment is not recognised.
        if (line.find("ENV{ID_MM_DEVICE_IGNORE}=\"1\"") == std::string::npos) continue;
        const std::string vendor = matchValue(line, "ATTRS{idVendor}");
        const std::string product = matchValue(line, "ATTRS{idProduct}");
        // A line without a vendor match never counts, even when it names a product.
        if (!vendor.empty() && onePattern(vendor, device.vendorId) &&
            (product.empty() || onePattern(product, device.productId))) {
            return true;
        }
    }
    return false;
}

std::string usbId(const SerialDevice& device) {
    return device.vendorId + ":" + device.productId;
}

// Processes: pid, name (comm).
struct Process {
    int pid = 0;
    std::string name;
};

// Takes every numeric entry of /proc as a pid. A process whose comm cannot be read keeps an empty
// name.
std::vector<Process> processes(const std::string& root) {
    std::vector<Process> result;
    for (const std::string& entry : entries(under(root, "/proc"))) {
        if (!allDigits(entry)) continue;
        result.push_back({std::stoi(entry), firstLine(under(root, "/proc/" + entry + "/comm"))});
    }
    return result;
}

std::vector<Process> named(const std::vector<Process>& all, const std::string& name) {
    std::vector<Process> result;
    for (const Process& p : all) {
        if (p.name == name) result.push_back(p);
    }
    return result;
}

// Example: pids 812 and 940 give "pid 812, 940"; an empty list gives "".
std::string pidList(const std::vector<Process>& list) {
    std::string out;
    for (const Process& p : list) {
        out += (out.empty() ? "pid " : ", ") + std::to_string(p.pid);
    }
    return out;
}

// The groups of /etc/group below the root.
struct Group {
    std::string name;
    unsigned gid = 0;
    std::vector<std::string> members;
};

// Each line has the form name:password:gid:members. Lines with fewer than three fields or a
// non-numeric gid are skipped, and member names are trimmed with empty ones dropped.
std::vector<Group> groups(const std::string& root) {
    std::vector<Group> result;
    std::string text;
    if (!readFile(under(root, "/etc/group"), text)) return result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
        if (fields.size() < 3 || !allDigits(fields[2])) continue;
        Group g{fields[0], static_cast<unsigned>(std::stoul(fields[2])), {}};
        if (fields.size() > 3) {
            std::istringstream members(fields[3]);
            for (std::string m; std::getline(members, m, ',');) {
                if (!trimmed(m).empty()) g.members.push_back(trimmed(m));
            }
        }
        result.push_back(std::move(g));
    }
    return result;
}

// The primary group of a user in /etc/passwd below the root; -1 when unknown.
long primaryGroup(const std::string& root, const std::string& user) {
    std::string text;
    // Field 3 of a passwd line is the primary gid; the first line naming the user wins.
    if (!readFile(under(root, "/etc/passwd"), text)) return -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
        if (fields.size() >= 4 && fields[0] == user && allDigits(fields[3])) {
            return std::stol(fields[3]);
        }
    }
    return -1;
}

// The group file below the root is searched first. The system database is asked only for the real
// root, and the number itself is the last resort.
std::string groupName(const std::string& root, const std::vector<Group>& known, unsigned gid) {
    for (const Group& g : known) {
        if (g.gid == gid) return g.name;
    }
    if (isRealRoot(root)) {
        if (const group* g = ::getgrgid(gid); g != nullptr) return g->gr_name;
    }
    return std::to_string(gid);
}

// Tests the groups the running process holds, not what the group file says.
bool hasGid(const Identity& who, unsigned gid) {
    return std::find(who.gids.begin(), who.gids.end(), gid) != who.gids.end();
}

// Listed as a member of the group, or has it as the primary group: what a
// new login would give.
bool listedIn(const std::string& root, const Group* group, const Identity& who) {
    // Compared with hasGid: this reads the files, hasGid reads the running process. A group listed
    // here but missing there is what produces the "log out and in again" findings.
    if (group == nullptr) return false;
    if (std::find(group->members.begin(), group->members.end(), who.user) != group->members.end())
        return true;
    return primaryGroup(root, who.user) == static_cast<long>(group->gid);
}

const Group* findGroup(const std::vector<Group>& known, unsigned gid) {
    for (const Group& g : known) {
        if (g.gid == gid) return &g;
    }
    return nullptr;
}

const Group* findGroup(const std::vector<Group>& known, const std::string& name) {
    for (const Group& g : known) {
        if (g.name == name) return &g;
    }
    return nullptr;
}

// Follows Unix permission order and needs both read and write. The owner bits alone decide for the
// owner, even when group bits would allow access. Example: mode 0660 with a gid the user holds
// returns true; mode 0600 owned by root returns false for anyone but root.
bool mayOpen(const Identity& who, const struct stat& st) {
    if (who.uid == 0) return true;
    if (st.st_uid == who.uid) return (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
    if (hasGid(who, st.st_gid)) return (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return (st.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH);
}

std::string userName(const Identity& who) {
    // When the user name is unknown, "$USER" keeps the remedy command usable in a shell.
    return who.user.empty() ? std::string("$USER") : who.user;
}

std::string joinRemedy(const std::string& group, const Identity& who) {
    return "sudo usermod -aG " + group + " " + userName(who) +
           ", then log out and in again (the new group counts from the next login)";
}

// ---- the checks ----

void adapters(const std::vector<SerialDevice>& devices, std::vector<Finding>& out) {
    // Every device gets an Ok line, built-in ports included. The extra line is added only when
    // none of them is USB.
    bool anyUsb = false;
    for (const SerialDevice& d : devices) {
        Finding f{Verdict::Ok, "adapter", "", ""};
        if (d.usb) {
            anyUsb = true;
            f.text = "USB-serial adapter " + d.device + ": " + d.model();
            // Example result: "(USB id 0403:6001, driver ftdi_sio)". Either part is left out when
            // unknown.
            std::string details = d.vendorId.empty() ? std::string() : "USB id " + usbId(d);
            if (!d.driver.empty())
                details += (details.empty() ? "driver " : ", driver ") + d.driver;
            if (!details.empty()) f.text += " (" + details + ")";
        } else {
            f.text = "built-in serial port " + d.device;
        }
        out.push_back(std::move(f));
    }
    if (!anyUsb) {
        out.push_back({Verdict::Ok, "adapter",
                       "no USB-serial adapter is plugged in (no ttyUSB or ttyACM port)", ""});
    }
}

void groupAccess(const HostView& view, const std::vector<SerialDevice>& devices,
                 std::vector<Finding>& out) {
    const Identity& who = view.identity;
    // Root bypasses the mode bits, so no group lines follow.
    if (who.uid == 0) {
        out.push_back({Verdict::Ok, "group",
                       "running as root: every serial port may be opened, no group is needed", ""});
        return;
    }
    const std::vector<Group> known = groups(view.root);
    const std::string user = userName(who);
    // The group this system gives serial ports: what an adapter plugged in gets.
    const Group* serialGroup = findGroup(known, "dialout");
    if (serialGroup == nullptr) serialGroup = findGroup(known, "uucp");
    // One line per group: the ports that belong to it.
    struct PortGroup {
        // st is the stat of the first port seen with this gid. Later ports only add their names,
        // so the owner and mode checks use that first port.
        struct stat st;
        std::string ports;
        bool usb;
    };
    std::vector<PortGroup> byGroup;
    bool anyUsb = false;
    for (const SerialDevice& d : devices) {
        struct stat st {};
        // Ports that cannot be stat'ed below the root are left out of the group lines.
        if (::stat(under(view.root, d.device).c_str(), &st) != 0) continue;
        anyUsb = anyUsb || d.usb;
        const auto same = std::find_if(byGroup.begin(), byGroup.end(), [&](const PortGroup& g) {
            return g.st.st_gid == st.st_gid;
        });
        if (same == byGroup.end()) {
            byGroup.push_back({st, d.device, d.usb});
        } else {
            same->ports += ", " + d.device;
            same->usb = same->usb || d.usb;
        }
    }
    bool serialGroupSaid = false;
    for (const PortGroup& g : byGroup) {
        const std::string group = groupName(view.root, known, g.st.st_gid);
        const bool several = g.ports.find(',') != std::string::npos;
        const std::string belong = several ? " belong to" : " belongs to";
        // A built-in port the user may not open is in the way only when an
        // adapter would be too (its group is the one adapters get, and no
        // adapter is plugged in to say so itself).
        const bool adapterGroup =
            !anyUsb && serialGroup != nullptr && serialGroup->gid == g.st.st_gid;
        serialGroupSaid = serialGroupSaid || adapterGroup;
        // A group that holds a USB port, or the adapter group with no adapter present, is a
        // Problem. A group of built-in ports only is Advice.
        const Verdict failed = g.usb || adapterGroup ? Verdict::Problem : Verdict::Advice;
        if (mayOpen(who, g.st)) {
            out.push_back({Verdict::Ok, "group",
                           user + " may open " + g.ports + " (group " + group + ")", ""});
        } else if (g.st.st_gid == 0) {
            char mode[8];
            // The permission bits are printed as four octal digits, for example "0600".
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(g.st.st_mode & 07777));
            out.push_back({failed, "group",
                           "only root may open " + g.ports + " (group root, mode " + mode + ")",
                           "give such ports a group made for them with a udev rule "
                           "(GROUP=\"dialout\", MODE=\"0660\"); joining the group root is no "
                           "remedy"});
        } else if (listedIn(view.root, findGroup(known, g.st.st_gid), who)) {
            out.push_back({failed, "group",
                           user + " was added to the group " + group + ", which " + g.ports +
                               belong + ", but this login began before and does not have it",
                           "log out and in again"});
        } else {
            out.push_back({failed, "group",
                           user + " is not in the group " + group + ", which " + g.ports + belong,
                           joinRemedy(group, who)});
        }
    }
    // The closing finding is needed only when no USB port exists and no per-port line has already
    // covered the adapter group.
    if (anyUsb || serialGroupSaid || serialGroup == nullptr) return;
    // No adapter to look at: the group an adapter plugged in would get.
    const std::string& group = serialGroup->name;
    if (hasGid(who, serialGroup->gid)) {
        out.push_back({Verdict::Ok, "group",
                       user + " is in the group " + group + ", which serial ports belong to here",
                       ""});
    } else if (listedIn(view.root, serialGroup, who)) {
        out.push_back({Verdict::Problem, "group",
                       user + " was added to the group " + group +
                           ", which serial ports belong to here, but this login began before "
                           "and does not have it",
                       "log out and in again"});
    } else {
        out.push_back({Verdict::Problem, "group",
                       user + " is not in the group " + group +
                           ", which serial ports belong to here: an adapter plugged in could "
                           "not be opened",
                       joinRemedy(group, who)});
    }
}

void modemManager(const HostView& view, const std::vector<Process>& all,
                  const std::vector<SerialDevice>& devices, std::vector<Finding>& out) {
    // Matched by the process comm name only.
    const std::vector<Process> running = named(all, "ModemManager");
    if (running.empty()) {
        out.push_back({Verdict::Ok, "ModemManager", "ModemManager is not running", ""});
        return;
    }
    const std::string rule = activeRule(view.root, PACKAGE_RULE_NAME);
    const std::string who = "ModemManager (" + pidList(running) + ")";
    const std::string stop =
        "or, when no modem is used, stop it: sudo systemctl disable --now ModemManager";
    bool anyUsb = false;
    for (const SerialDevice& d : devices) {
        if (!d.usb) continue;
        anyUsb = true;
        std::string db;
        // The udev database file is named after the port's major:minor number from sysfs. Holding
        // the ignore flag there means udev applied it when the port appeared.
        readFile(under(view.root, "/run/udev/data/c" + d.number), db);
        if (db.find("E:ID_MM_DEVICE_IGNORE=1") != std::string::npos) {
            out.push_back({Verdict::Ok, "ModemManager",
                           who + " runs and is told to leave " + d.device + " alone", ""});
            continue;
        }
        std::string remedy;
        // The remedy depends on the package rule: none in force means install it; in force and
        // matching means replug; in force but not matching means a custom rule for this vendor and
        // product.
        if (rule.empty()) {
            remedy = "install this program's package (its udev rule " +
                     std::string(PACKAGE_RULE_NAME) + " tells ModemManager to leave " +
                     "FTDI, CH340, CP210x and PL2303 adapters alone), then plug the adapter in "
                     "again, " +
                     stop;
        } else if (std::string text;
                   readFile(under(view.root, rule), text) && ruleIgnores(text, d)) {
            remedy = "plug the adapter in again: the udev rule " + rule +
                     " applies to adapters plugged in after it was installed";
        } else {
            remedy =
                "add a udev rule for it, e.g. /etc/udev/rules.d/61-meter-adapter.rules "
                "with: SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" +
                d.vendorId + "\", ATTRS{idProduct}==\"" + d.productId +
                "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", then plug the adapter in again, " + stop;
        }
        out.push_back({Verdict::Problem, "ModemManager",
                       who + " runs and is not told to leave " + d.device +
                           " alone: it may send AT commands to the port for several seconds "
                           "after the port appears",
                       remedy});
    }
    // With no USB port to inspect, one general line reports on the rule instead.
    if (anyUsb) return;
    if (!rule.empty()) {
        out.push_back({Verdict::Ok, "ModemManager",
                       who + " runs; the udev rule " + rule +
                           " tells it to leave FTDI, CH340, CP210x and PL2303 adapters alone",
                       ""});
    } else {
        out.push_back({Verdict::Advice, "ModemManager",
                       who + " runs and may send AT commands to an adapter plugged in",
                       "install this program's package (its udev rule " +
                           std::string(PACKAGE_RULE_NAME) +
                           " tells ModemManager to leave the "
                           "common adapters alone), " +
                           stop});
    }
}

// The adapters (model and USB id) that active brltty rules claim.
std::vector<std::string> claimedAdapters(const std::string& ruleText) {
    std::set<std::string> claimed;
    std::istringstream lines(ruleText);
    for (std::string line; std::getline(lines, line);) {
        // The whole line is trimmed and lowered, so keys are matched in lowercase ("env{product}",
        // "attrs{idvendor}").
        const std::string text = lowerHex(line);
        if (text.empty() || text[0] == '#') continue;
        for (const AdapterKind& kind : ADAPTERS) {
            for (const char* product : kind.products) {
                // Example for FTDI 6001: env{product}=="403/6001/, the kernel's form without
                // leading zeros.
                const std::string byProduct = "env{product}==\"" + noLeadingZeros(kind.vendor) +
                                              "/" + noLeadingZeros(product) + "/";
                // Vendor and product only have to appear somewhere on the same line; their
                // position relative to each other is not checked.
                const bool byAttrs =
                    text.find("attrs{idvendor}==\"" + std::string(kind.vendor) + "\"") !=
                        std::string::npos &&
                    text.find("attrs{idproduct}==\"" + std::string(product) + "\"") !=
                        std::string::npos;
                if (text.find(byProduct) != std::string::npos || byAttrs) {
                    claimed.insert(std::string(kind.model) + " " + kind.vendor + ":" + product);
                }
            }
        }
    }
    // The set removes duplicates and returns entries in sorted order.
    return {claimed.begin(), claimed.end()};
}

void brltty(const HostView& view, const std::vector<Process>& all, std::vector<Finding>& out) {
    // Counted as installed when a brltty process runs or a binary exists in one of three usual
    // paths.
    bool installed = !named(all, "brltty").empty();
    for (const char* bin : {"/usr/bin/brltty", "/bin/brltty", "/usr/sbin/brltty"}) {
        installed = installed || fs::exists(under(view.root, bin));
    }
    std::set<std::string> names;
    for (const char* folder : RULE_FOLDERS) {
        for (const std::string& name : entries(under(view.root, folder))) {
            // The set merges rule files that share a name across folders, so activeRule resolves
            // each name once.
            if (name.find("brltty") != std::string::npos) names.insert(name);
        }
    }
    std::vector<std::string> active;
    std::vector<std::string> claimed;
    for (const std::string& name : names) {
        // A rule masked or overridden by an empty file drops out here.
        const std::string path = activeRule(view.root, name);
        if (path.empty()) continue;
        active.push_back(path);
        std::string text;
        readFile(under(view.root, path), text);
        for (const std::string& c : claimedAdapters(text)) {
            if (std::find(claimed.begin(), claimed.end(), c) == claimed.end()) claimed.push_back(c);
        }
    }
    if (!installed && active.empty()) {
        out.push_back({Verdict::Ok, "brltty", "brltty is not installed", ""});
        return;
    }
    if (active.empty()) {
        out.push_back(
            {Verdict::Ok, "brltty", "brltty is installed, its udev rules are not in force", ""});
        return;
    }
    std::string files;
    std::string masks;
    for (const std::string& path : active) {
        files += (files.empty() ? "" : ", ") + path;
        // Each mask command puts a /dev/null link with the rule's base name in /etc/udev/rules.d,
        // the first folder activeRule searches.
        masks += (masks.empty() ? "sudo ln -s /dev/null /etc/udev/rules.d/"
                                : " and sudo ln -s /dev/null /etc/udev/rules.d/") +
                 baseName(path);
    }
    if (claimed.empty()) {
        out.push_back(
            {Verdict::Ok, "brltty",
             "brltty's udev rules (" + files + ") claim none of the common USB-serial adapters",
             ""});
        return;
    }
    std::string list;
    for (const std::string& c : claimed) list += (list.empty() ? "" : ", ") + c;
    out.push_back({Verdict::Problem, "brltty",
                   "brltty's udev rules (" + files +
                       ") claim USB-serial adapters as braille displays (" + list +
                       "): such an adapter's port vanishes right after it appears",
                   "when no braille display is used: sudo apt remove brltty; else keep its "
                   "rules from acting: " +
                       masks + ", then plug the adapter in again"});
}

void latency(const HostView& view, const std::vector<SerialDevice>& devices,
             std::vector<Finding>& out) {
    // Only ports bound to the usb-serial bus appear here, so ttyACM ports are not looked at.
    const std::string folder = under(view.root, "/sys/bus/usb-serial/devices");
    for (const std::string& name : entries(folder)) {
        const std::string value = firstLine(folder + "/" + name + "/latency_timer");
        // A missing or non-numeric latency_timer skips the port without a finding.
        if (!allDigits(value)) continue;
        const long ms = std::stol(value);
        std::string device = "/dev/" + name;
        for (const SerialDevice& d : devices) {
            // The sysfs name is mapped to its device path; the plain /dev name is kept when no
            // listed device matches.
            if (d.name == name) device = d.device;
        }
        // Example: a value of "16" gives Advice; "1" or "0" gives Ok.
        if (ms <= 1) {
            out.push_back(
                {Verdict::Ok, "latency",
                 device + " passes received bytes on after " + value + " ms (its latency timer)",
                 ""});
            continue;
        }
        out.push_back(
            {Verdict::Advice, "latency",
             device + " holds received bytes up to " + value +
                 " ms (its latency timer) before it passes them on, which each exchange with the "
                 "meter waits for up to three times; this program asks for low latency (1 ms) "
                 "while it holds the port, other programs may not",
             "to set 1 ms for good, install this program's package (its udev rule " +
                 std::string(PACKAGE_RULE_NAME) +
                 " does it) and plug the adapter in again; for now: echo 1 | sudo tee "
                 "/sys/bus/usb-serial/devices/" +
                 name + "/latency_timer"});
    }
}

void phantoms(const HostView& view, std::vector<Finding>& out) {
    const std::string summary = phantomSummary(phantomPorts(view.root));
    // A finding appears only when there are phantoms; it is informational and always Ok.
    if (!summary.empty()) out.push_back({Verdict::Ok, "phantom", summary, ""});
}

void held(const HostView& view, const std::vector<Process>& all,
          const std::vector<SerialDevice>& devices, std::vector<Finding>& out) {
    // Who has each device open, from the processes' descriptors.
    std::map<std::string, std::vector<Process>> holders;
    int unreadable = 0;
    for (const Process& p : all) {
        // This program's own descriptors are skipped, so a port it holds is not reported against
        // itself.
        if (p.pid == view.selfPid) continue;
        const std::string fdFolder = under(view.root, "/proc/" + std::to_string(p.pid) + "/fd");
        std::error_code ec;
        fs::directory_iterator it(fdFolder, ec);
        if (ec) {
            // Counted only when the process still exists, which separates unreadable descriptor
            // folders from processes that have already ended.
            if (fs::exists(under(view.root, "/proc/" + std::to_string(p.pid)))) ++unreadable;
            continue;
        }
        std::set<std::string> seen;
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const std::string target = linkTarget(it->path().string());
            // seen ensures a process with several descriptors on one device is listed once for it.
            if (startsWith(target, "/dev/") && seen.insert(target).second) {
                holders[target].push_back(p);
            }
        }
    }
    for (const SerialDevice& d : devices) {
        std::vector<Process> list = holders[d.device];
        // A lock file names its holder even where its descriptors cannot be read.
        for (const char* folder : {"/run/lock", "/var/lock"}) {
            const std::string pid =
                firstLine(under(view.root, std::string(folder) + "/LCK.." + d.name));
            // The lock file holds a pid as text; firstLine trims surrounding padding. A lock this
            // program holds is ignored.
            if (!allDigits(pid) || std::stoi(pid) == view.selfPid) continue;
            const int number = std::stoi(pid);
            const bool known = std::any_of(list.begin(), list.end(),
                                           [&](const Process& p) { return p.pid == number; });
            // A pid already found through descriptors is not added twice, and a pid with no /proc
            // entry counts as a stale lock.
            if (!known && fs::exists(under(view.root, "/proc/" + pid))) {
                list.push_back({number, firstLine(under(view.root, "/proc/" + pid + "/comm"))});
            }
        }
        if (list.empty()) {
            std::string text = "no other program holds " + d.device;
            if (unreadable > 0) {
                text += " (the open files of " + std::to_string(unreadable) +
                        " processes of other users could not be looked at; as root this check "
                        "sees them all)";
            }
            out.push_back({Verdict::Ok, "held", text, ""});
            continue;
        }
        std::string names;
        for (const Process& p : list) {
            names += (names.empty() ? "" : ", ") +
                     (p.name.empty() ? std::string("a program") : p.name) + " (pid " +
                     std::to_string(p.pid) + ")";
        }
        // A built-in port often carries a serial console: said, but not in the way of a meter on
        // an adapter.
        out.push_back({d.usb ? Verdict::Problem : Verdict::Advice, "held",
                       d.device + " is held by " + names,
                       "end that program or let it close the port, or use another port"});
    }
}

}  // namespace

std::string SerialDevice::model() const {
    // Known vendors give their model name. Otherwise the driver name is used, and "unknown
    // adapter" when that is empty too.
    if (const AdapterKind* kind = kindOf(vendorId); kind != nullptr) return kind->model;
    return driver.empty() ? std::string("unknown adapter") : driver;
}

Identity currentIdentity() {
    Identity who;
    who.uid = ::getuid();
    if (const passwd* pw = ::getpwuid(who.uid); pw != nullptr) {
        who.user = pw->pw_name;
    } else {
        who.user = std::to_string(who.uid);
    }
    // The first call only asks for the count; the second fills the list. If the counts differ, no
    // supplementary groups are kept.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> list(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0 && ::getgroups(count, list.data()) == count) {
        for (gid_t g : list) who.gids.push_back(g);
    }
    // The effective and real gids are added when getgroups did not list them, so hasGid covers the
    // primary group as well.
    for (gid_t g : {::getegid(), ::getgid()}) {
        if (!hasGid(who, g)) who.gids.push_back(g);
    }
    return who;
}

namespace {

std::string& currentRoot() {
    // Shared by currentHost and setCurrentRoot; it starts as the real root.
    static std::string root = "/";
    return root;
}

}  // namespace

HostView currentHost() {
    return HostView{currentRoot(), currentIdentity(), static_cast<int>(::getpid())};
}

void setCurrentRoot(const std::string& root) {
    // An empty root is stored as "/", the same meaning isRealRoot gives it.
    currentRoot() = root.empty() ? std::string("/") : root;
}

// Walks /sys/class/tty and keeps ttyUSB and ttyACM ports as USB, plus ttyS ports that are not
// phantoms. Every other tty is skipped.
std::vector<SerialDevice> serialDevices(const std::string& root) {
    std::vector<SerialDevice> result;
    const std::string classFolder = under(root, "/sys/class/tty");
    for (const std::string& name : entries(classFolder)) {
        const std::string base = classFolder + "/" + name;
        SerialDevice d;
        d.name = name;
        d.device = "/dev/" + name;
        // The dev attribute gives the major:minor text that modemManager uses to find the udev
        // database entry.
        d.number = firstLine(base + "/dev");
        d.driver = baseName(linkTarget(base + "/device/driver"));
        if (startsWith(name, "ttyUSB") || startsWith(name, "ttyACM")) {
            d.usb = true;
            // ttyACM: the port's device is the USB interface; ttyUSB: the
            // usb-serial port below it. The USB device is the interface's parent.
            for (const char* up : {"/device/..", "/device/../.."}) {
                const std::string vendor = lowerHex(firstLine(base + up + "/idVendor"));
                if (!vendor.empty()) {
                    d.vendorId = vendor;
                    d.productId = lowerHex(firstLine(base + up + "/idProduct"));
                    break;
                }
            }
        } else if (startsWith(name, "ttyS")) {
            // Only a type of "0" drops the port; an unreadable type file keeps it.
            if (firstLine(base + "/type") == "0") continue;  // phantom
        } else {
            continue;
        }
        result.push_back(std::move(d));
    }
    return result;
}

// Reports ttyS ports whose sysfs type is "0". When the type file is missing, the real system's
// port is opened and asked through TIOCGSERIAL; a port that cannot be opened is not reported.
std::vector<std::string> phantomPorts(const std::string& root) {
    std::vector<std::string> result;
    const std::string classFolder = under(root, "/sys/class/tty");
    for (const std::string& name : entries(classFolder)) {
        if (!startsWith(name, "ttyS")) continue;
        const std::string device = "/dev/" + name;
        std::string type;
        if (readFile(classFolder + "/" + name + "/type", type)) {
            if (trimmed(type) == "0") result.push_back(device);
            continue;
        }
        if (!isRealRoot(root)) continue;
        // No type in sysfs: the port's own answer, where it may be opened.
        const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        serial_struct info{};
        if (::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN) {
            result.push_back(device);
        }
        ::close(fd);
    }
    // ttyS2 before ttyS10.
    std::sort(result.begin(), result.end(), [](const std::string& a, const std::string& b) {
        // Comparing lengths first gives numeric order within the ttyS stem, which compactNames
        // needs to find runs.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return result;
}

std::string phantomSummary(const std::vector<std::string>& devices) {
    // An empty list gives an empty summary, so phantoms adds no finding.
    if (devices.empty()) return {};
    std::vector<std::string> names;
    for (const std::string& d : devices) names.push_back(baseName(d));
    const bool one = devices.size() == 1;
    // Example: ttyS4, ttyS5, ttyS6 gives "3 phantom serial ports skipped (ttyS4..ttyS6: listed by
    // the kernel, no hardware behind them)".
    return std::to_string(devices.size()) + " phantom serial port" + (one ? "" : "s") +
           " skipped (" + compactNames(names) + ": listed by the kernel, no hardware behind " +
           (one ? "it)" : "them)");
}

// Returns the path as seen by the system, not the root-prefixed one, so callers pass it through
// under() again. The result is empty when no folder holds the name or the first one masks it.
std::string activeRule(const std::string& root, const std::string& name) {
    for (const char* folder : RULE_FOLDERS) {
        std::string path = std::string(folder) + "/" + name;
        const std::string real = under(root, path);
        struct stat st {};
        // lstat looks at the link itself, so a /dev/null link is seen before stat follows it.
        if (::lstat(real.c_str(), &st) != 0) continue;
        // The first folder that has the name decides; /dev/null or an empty
        // file there masks the rule.
        if (S_ISLNK(st.st_mode) && linkTarget(real) == "/dev/null") return {};
        // A dangling link also ends the search with no rule.
        if (::stat(real.c_str(), &st) != 0 || st.st_size == 0) return {};
        return path;
    }
    return {};
}

std::vector<Finding> checkHost(const HostView& view) {
    std::vector<Finding> out;
    // Devices and processes are read once, so every check works on the same snapshot. The order of
    // the calls is the order of the findings.
    const std::vector<SerialDevice> devices = serialDevices(view.root);
    const std::vector<Process> all = processes(view.root);
    adapters(devices, out);
    groupAccess(view, devices, out);
    modemManager(view, all, devices, out);
    brltty(view, all, out);
    latency(view, devices, out);
    phantoms(view, out);
    held(view, all, devices, out);
    return out;
}

std::string findingLine(const Finding& finding) {
    const char* tag = finding.verdict == Verdict::Problem  ? "[problem] "
                      : finding.verdict == Verdict::Advice ? "[advice] "
                                                           : "[ok] ";
    std::string line = tag + finding.text;
    // Example: "[problem] text. Remedy: remedy". Ok lines usually carry no remedy.
    if (!finding.remedy.empty()) line += ". Remedy: " + finding.remedy;
    return line;
}

bool anyProblem(const std::vector<Finding>& findings) {
    // Advice findings do not count as problems.
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.verdict == Verdict::Problem; });
}

}  // namespace hv7418::host
