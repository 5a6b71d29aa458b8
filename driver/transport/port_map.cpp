/*
 * Resolves each COM number to a device path and reads settings from the ports file. devicePath
 * tries, in order, an in-process override from setDeviceOverride, the DLV7418_COMn environment
 * variable, a COMn line in the ports file, and then a platform default. The GPIB setting follows
 * the same environment-then-file order, falling back to "ni488". The ports file lives in the
 * folder given to setPortsFileFolder; until that folder is set, no file is read.
 */
#include "hv7418/transport/port_map.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <array>
#include <optional>

namespace hv7418::ports {

namespace {

// The value of "KEY=VALUE" in the ports file, keys without regard to case.
std::optional<std::string> fileEntry(const QString& key) {
    // The file is read again on every call, so edits take effect at once; the first matching line
    // wins.
    const std::string path = portsFilePath();
    if (path.empty()) return std::nullopt;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
        const qsizetype eq = line.indexOf('=');
        // eq is 0 for an empty key and -1 when there is no '='.
        if (eq <= 0) continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().toStdString();
    }
    return std::nullopt;
}

}  // namespace

std::string defaultDevicePath(int portNumber) {
    if (portNumber < FIRST_PORT || portNumber > LAST_PORT) return {};
#ifdef Q_OS_WIN
    return "COM" + std::to_string(portNumber);
#else
    // COM1 to COM4 are /dev/ttyS0 to ttyS3, and COM5 onward is ttyUSB counted from 0, so COM7
    // gives /dev/ttyUSB2.
    if (portNumber <= 4) return "/dev/ttyS" + std::to_string(portNumber - 1);
    return "/dev/ttyUSB" + std::to_string(portNumber - 5);
#endif
}

namespace {
std::array<std::string, LAST_PORT + 1>& overrides() {
    // Indexed by port number directly, so slot 0 is never used.
    static std::array<std::string, LAST_PORT + 1> paths;
    return paths;
}
}  // namespace

// An empty path clears the override, and devicePath falls through to the other sources.
void setDeviceOverride(int portNumber, const std::string& path) {
    if (portNumber < FIRST_PORT || portNumber > LAST_PORT) return;
    overrides()[static_cast<std::size_t>(portNumber)] = path;
}

std::string devicePath(int portNumber) {
    if (portNumber < FIRST_PORT || portNumber > LAST_PORT) return {};
    const std::string& override = overrides()[static_cast<std::size_t>(portNumber)];
    if (!override.empty()) return override;
    const QString key = QStringLiteral("COM%1").arg(portNumber);
    const QByteArray env = qgetenv(("DLV7418_" + key).toLatin1().constData());
    if (!env.isEmpty()) return env.toStdString();
    if (auto entry = fileEntry(key); entry && !entry->empty()) return *entry;
    return defaultDevicePath(portNumber);
}

namespace {
std::string& portsFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

void setPortsFileFolder(const std::string& folder) {
    portsFolder() = folder;
}

std::string portsFilePath() {
    const std::string& folder = portsFolder();
    if (folder.empty()) return {};
    return folder + "/" + PORTS_FILE_NAME;
}

std::string gpibBackendSetting() {
    const QByteArray env = qgetenv("DLV7418_GPIB");
    if (!env.isEmpty()) return env.toStdString();
    if (auto entry = fileEntry(QStringLiteral("GPIB")); entry && !entry->empty()) return *entry;
    return "ni488";
}

}  // namespace hv7418::ports
