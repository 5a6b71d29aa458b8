/*
 * Reports on serial ports for the driver: it lists the ports the system sees with their by-id
 * links and USB details, tells where each COM number's device came from, writes COM entries into
 * the ports file, and turns a failed open into advice for the user. Port listing, access checks
 * and phantom lists go through one process-wide PortInfoSource. That source is the system-backed
 * SystemPortInfo unless setPortInfoSource installed another, and it is created on the first
 * portInfo call. Devices named by host::phantomPorts are left out of listings and flagged in
 * mappings.
 */
#include "hv7418/transport/port_info.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSerialPortInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <iterator>

#include "hv7418/transport/host_check.h"
#include "hv7418/transport/port_map.h"

namespace hv7418::ports {

namespace {

// The links here carry names that identify each adapter; detectedPorts matches them to devices by
// the path they resolve to.
constexpr const char* BY_ID_FOLDER = "/dev/serial/by-id";
// openFailureText and isBusyText share this exact phrase, so isBusyText recognizes busy messages
// only while both use it.
constexpr const char* BUSY_TEXT = "another program holds it";

class SystemPortInfo final : public PortInfoSource {
  public:
    // Builds one entry per port Qt enumerates, skipping phantoms. A port with several by-id links
    // keeps the last matching link in directory order.
    std::vector<DetectedPort> detectedPorts() override {
        // The by-id links, by the device they point to.
        std::vector<std::pair<QString, QString>> links;
        // QDir::System is what admits links to device nodes; Files alone matches only regular
        // files.
        const QFileInfoList entries =
            QDir(BY_ID_FOLDER).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& link : entries) {
            // Pairs are (resolved device, link path). A dangling link resolves to an empty path
            // and so never matches a port below.
            links.emplace_back(link.canonicalFilePath(), link.absoluteFilePath());
        }
        std::vector<DetectedPort> result;
        // Fetched once for the whole loop rather than once per port.
        const std::vector<std::string> phantoms = phantomPorts();
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            DetectedPort port;
            port.device = info.systemLocation().toStdString();
            if (isPhantom(port.device, phantoms)) continue;
            // Compared by resolved path, so a link pointing at ../../ttyUSB0 matches /dev/ttyUSB0.
            const QString canonical = QFileInfo(info.systemLocation()).canonicalFilePath();
            for (const auto& [target, name] : links) {
                if (target == canonical) port.byId = name.toStdString();
            }
            port.description = info.description().toStdString();
            port.manufacturer = info.manufacturer().toStdString();
            port.serialNumber = info.serialNumber().toStdString();
            result.push_back(std::move(port));
        }
        return result;
    }

    std::vector<std::string> phantomPorts() override { return host::phantomPorts("/"); }

    // If stat fails, the result comes back default-constructed and exists is never set.
    DeviceAccess access(const std::string& path) override {
        DeviceAccess result;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return result;
        result.exists = true;
        // access() checks the caller's real user and groups, so this can differ from what the mode
        // bits alone suggest.
        result.readWrite = ::access(path.c_str(), R_OK | W_OK) == 0;
        // An ID with no name falls back to its number as text; isDeviceAccessGroup then refuses to
        // advise such a group.
        if (const group* owner = ::getgrgid(status.st_gid); owner != nullptr) {
            result.group = owner->gr_name;
        } else {
            result.group = std::to_string(status.st_gid);
        }
        if (const passwd* owner = ::getpwuid(status.st_uid); owner != nullptr) {
            result.owner = owner->pw_name;
        } else {
            result.owner = std::to_string(status.st_uid);
        }
        // Keeps the permission, setuid, setgid and sticky bits and drops the file type; a
        // crw-rw---- node gives 0660.
        result.mode = static_cast<unsigned>(status.st_mode) & 07777U;
        // realpath with a null buffer allocates its result, hence the free; target stays empty
        // when it fails.
        if (char* real = ::realpath(path.c_str(), nullptr); real != nullptr) {
            result.target = real;
            std::free(real);
        }
        return result;
    }
};

// Empty until portInfo or setPortInfoSource fills it; a function-local static so it exists before
// any caller needs it.
std::shared_ptr<PortInfoSource>& currentSource() {
    static std::shared_ptr<PortInfoSource> source;
    return source;
}

// Groups that hand a member far more than a device: never advised.
constexpr const char* ADMIN_GROUPS[] = {"root", "wheel", "sudo", "admin", "adm"};
// Groups made for reaching serial and USB devices.
constexpr const char* DEVICE_GROUPS[] = {"dialout", "uucp", "plugdev"};

// Works for any array of C strings, such as the two lists above.
bool oneOf(const std::string& name, const auto& names) {
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* n) { return name == n; });
}

// Spots a group given as a bare number because getgrgid could not name it.
bool isNumber(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A group a user may be told to join to reach the device: one made for
// device access, or the group of a tty device, unless it is an
// administrators' group (or has no name).
bool isDeviceAccessGroup(const std::string& device, const DeviceAccess& access) {
    const std::string& group = access.group;
    // A group such as "1234" or "wheel" is never advised, even when the mode would let its members
    // in.
    if (group.empty() || isNumber(group) || oneOf(group, ADMIN_GROUPS)) return false;
    if (oneOf(group, DEVICE_GROUPS)) return true;
    // A by-id link is judged by what it resolves to, so one that points at /dev/ttyUSB0 counts as
    // a tty.
    const std::string& real = access.target.empty() ? device : access.target;
    return real.rfind("/dev/tty", 0) == 0;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Why a device this user may not open refuses them, and what helps.
std::string noPermissionText(const std::string& device, const DeviceAccess& access) {
    const std::string head = "No permission to open " + device;
    // Both group read (040) and write (020) are needed; 0640 does not qualify.
    const bool groupMay = (access.mode & 060U) == 060U;
    if ((access.mode & 006U) == 006U) {
        // The permission bits let everyone in: something else refuses.
        return head +
               ": the system refuses it although its permission bits let every user open it.";
    }
    // Mode 0660 with group "dialout" gives the advice to join dialout.
    if (groupMay && isDeviceAccessGroup(device, access)) {
        return head + ": members of the group " + quoted(access.group) +
               " may open it. Join that group (sudo adduser $USER " + access.group +
               ") and log in again.";
    }
    const std::string owner =
        access.owner.empty() ? "its owner" : "its owner " + quoted(access.owner);
    // Mode 0660 with group "wheel" names both the owner and wheel; mode 0600 names the owner
    // alone.
    const std::string who = groupMay && !access.group.empty()
                                ? owner + " and the group " + quoted(access.group) +
                                      " (a group not made for device access)"
                                : owner;
    return head + ": only " + who +
           " may open it. Give the device a group made for serial ports with a udev rule "
           "(GROUP=\"dialout\", MODE=\"0660\") or by hand (that group, with read and write), "
           "then join that group.";
}

// Matches "COM3=x" or " com3 = x" in any case; a line without '=' or starting with it never
// matches, and "#COM3=x" has key "#COM3".
bool sameKey(const QString& line, const QString& key) {
    const QString trimmed = line.trimmed();
    const qsizetype eq = trimmed.indexOf('=');
    return eq > 0 && trimmed.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Every later portInfo call sees the new source; passing nullptr brings back the system source on
// the next portInfo.
void setPortInfoSource(std::shared_ptr<PortInfoSource> source) {
    currentSource() = std::move(source);
}

// The reference may dangle after setPortInfoSource, which can free the old source.
PortInfoSource& portInfo() {
    std::shared_ptr<PortInfoSource>& source = currentSource();
    if (!source) source = std::make_shared<SystemPortInfo>();
    return *source;
}

// Default falls out of the switch, so a value outside the enum also reads "default".
const char* ComMapping::sourceText() const {
    switch (source) {
        case MappingSource::Environment:
            return "environment";
        case MappingSource::PortsFile:
            return PORTS_FILE_NAME;
        case MappingSource::Default:
            break;
    }
    return "default";
}

// One entry per number from FIRST_PORT to LAST_PORT. The device comes from devicePath; an
// environment variable is named as the source first, and any other device that differs from the
// default is credited to the ports file.
std::vector<ComMapping> comMappings() {
    std::vector<ComMapping> result;
    const std::vector<std::string> phantoms = portInfo().phantomPorts();
    for (int number = FIRST_PORT; number <= LAST_PORT; ++number) {
        ComMapping mapping;
        mapping.number = number;
        mapping.device = devicePath(number);
        // The same variable devicePath reads, e.g. DLV7418_COM3.
        const QByteArray env = qgetenv(("DLV7418_COM" + std::to_string(number)).c_str());
        if (!env.isEmpty()) {
            mapping.source = MappingSource::Environment;
        } else if (mapping.device != defaultDevicePath(number)) {
            mapping.source = MappingSource::PortsFile;
        }
        mapping.present = !mapping.device.empty() && portInfo().access(mapping.device).exists;
        // Only present devices are tested as phantoms.
        mapping.phantom = mapping.present && isPhantom(mapping.device, phantoms);
        result.push_back(std::move(mapping));
    }
    return result;
}

// Matches the path as given or its resolved target, so a link to a phantom device counts too. A
// device that does not exist resolves to empty and is compared as given.
bool isPhantom(const std::string& device, const std::vector<std::string>& phantoms) {
    if (phantoms.empty() || device.empty()) return false;
    const QString canonical = QFileInfo(QString::fromStdString(device)).canonicalFilePath();
    const std::string real = canonical.isEmpty() ? device : canonical.toStdString();
    for (const std::string& phantom : phantoms) {
        if (phantom == device || phantom == real) return true;
    }
    return false;
}

std::string skippedPortsText() {
    return host::phantomSummary(portInfo().phantomPorts());
}

// Refuses an out-of-range number, an empty device, a device with a line break (it would split into
// two lines of the file), or an unset ports folder.
bool writeComMapping(int portNumber, const std::string& device) {
    if (portNumber < FIRST_PORT || portNumber > LAST_PORT || device.empty()) return false;
    if (device.find_first_of("\r\n") != std::string::npos) return false;
    const std::string path = portsFilePath();
    if (path.empty()) return false;
    const QString fileName = QString::fromStdString(path);
    const QString key = QStringLiteral("COM%1").arg(portNumber);
    const QString entry = key + '=' + QString::fromStdString(device);

    // A missing or unreadable file starts empty, so the first write creates it.
    QStringList lines;
    QFile existing(fileName);
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&existing);
        while (!in.atEnd()) lines << in.readLine();
    }
    // The first line of that number takes the new device; later ones (which
    // never counted) go.
    QStringList written;
    bool replaced = false;
    for (const QString& line : lines) {
        if (!sameKey(line, key)) {
            written << line;
        } else if (!replaced) {
            written << entry;
            replaced = true;
        }
    }
    // With no earlier line for that number, the entry goes at the end.
    if (!replaced) written << entry;

    // QSaveFile writes a temporary file and commit moves it into place, so a failed write leaves
    // the old file as it was.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath())) return false;
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream stream(&out);
    for (const QString& line : written) stream << line << '\n';
    stream.flush();
    return out.commit();
}

// Order matters: a missing device wins over any failure kind. A permission failure on a device
// this user may read and write means something else holds it, such as the flock in
// QtSerialPort::open.
std::string openFailureText(const std::string& device, OpenFailure failure) {
    const DeviceAccess access = portInfo().access(device);
    if (failure == OpenFailure::Missing || !access.exists) {
        return device + " does not exist: is the adapter plugged in, or is another port meant?";
    }
    if (failure == OpenFailure::Permission && !access.readWrite) {
        return noPermissionText(device, access);
    }
    if (failure == OpenFailure::Permission) {
        return device + " is busy: " + BUSY_TEXT + ". Close that program or choose another port.";
    }
    return device + " could not be opened.";
}

// Recognizes the text of openFailureText's busy branch, e.g. when it is read back through
// Serial_OpenProblem.
bool isBusyText(const std::string& text) {
    return text.find(BUSY_TEXT) != std::string::npos;
}

}  // namespace hv7418::ports
