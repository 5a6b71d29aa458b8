#include "app/core/interface_settings.h"

#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <fstream>

#include "files/file_paths.h"
#include "files/helpers.h"
#include "platform/platform.h"

namespace dlv {

namespace {

void put16(std::uint8_t* at, std::int16_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    at[0] = static_cast<std::uint8_t>(v & 0xFF);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// Reads a field only when all its bytes are present.
void get16(const std::uint8_t* bytes, std::size_t size, std::size_t offset, std::int16_t& field) {
    if (size < offset + 2) return;
    field = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[offset]) |
                                      static_cast<std::uint16_t>(bytes[offset + 1] << 8));
}

void get32(const std::uint8_t* bytes, std::size_t size, std::size_t offset, std::int32_t& field) {
    if (size < offset + 4) return;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    field = static_cast<std::int32_t>(v);
}

}  // namespace

void InterfaceSettings::setPrintDefaults() {
    printColourMode = 0;
    printOrientation = 2;
    printHorizontalDpi = 300;
    printVerticalDpi = 300;
}

std::array<std::uint8_t, INTERFACE_SETTINGS_SIZE> EncodeInterfaceSettings(
    const InterfaceSettings& s) {
    std::array<std::uint8_t, INTERFACE_SETTINGS_SIZE> bytes{};
    put16(&bytes[0], s.interfaceKind);
    put16(&bytes[2], s.comPort);
    put32(&bytes[4], s.gpibAddress);
    put32(&bytes[8], s.baudRate);
    put32(&bytes[36], s.printColourMode);
    put32(&bytes[40], s.printOrientation);
    put32(&bytes[44], s.printHorizontalDpi);
    put32(&bytes[48], s.printVerticalDpi);
    return bytes;
}

void DecodeInterfaceSettings(const std::uint8_t* bytes, std::size_t size, InterfaceSettings& s) {
    // A partly present field takes its present bytes over the old value, as a
    // byte-wise read into the record would.
    size = std::min(size, INTERFACE_SETTINGS_SIZE);
    auto image = EncodeInterfaceSettings(s);
    std::copy(bytes, bytes + size, image.begin());
    get16(image.data(), INTERFACE_SETTINGS_SIZE, 0, s.interfaceKind);
    get16(image.data(), INTERFACE_SETTINGS_SIZE, 2, s.comPort);
    get32(image.data(), INTERFACE_SETTINGS_SIZE, 4, s.gpibAddress);
    get32(image.data(), INTERFACE_SETTINGS_SIZE, 8, s.baudRate);
    get32(image.data(), INTERFACE_SETTINGS_SIZE, 36, s.printColourMode);
    get32(image.data(), INTERFACE_SETTINGS_SIZE, 40, s.printOrientation);
    get32(image.data(), INTERFACE_SETTINGS_SIZE, 44, s.printHorizontalDpi);
    get32(image.data(), INTERFACE_SETTINGS_SIZE, 48, s.printVerticalDpi);
}

std::string InterfaceSettingsFileName() {
    return ProgramDataFolder() + "/" + INTERFACE_SETTINGS_FILE_NAME;
}

int ReadInterfaceSettings(InterfaceSettings& settings) {
    std::ifstream in(InterfaceSettingsFileName(), std::ios::binary);
    if (!in) return -1;
    std::array<char, INTERFACE_SETTINGS_SIZE> bytes{};
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
    // A file cut short (an empty one, or one a crash left half written) would
    // read as "GPIB at address 0" and connect there without a word: it counts
    // as missing, so the program asks for the interface.
    if (got < bytes.size()) return -1;
    DecodeInterfaceSettings(reinterpret_cast<const std::uint8_t*>(bytes.data()), got, settings);
    return 1;
}

int WriteInterfaceSettings(Platform& platform, const InterfaceSettings& settings) {
    EnsureDirectory(ProgramDataFolder());
    const auto bytes = EncodeInterfaceSettings(settings);
    // Written beside and renamed into place, so a second instance starting
    // meanwhile never reads a half-written file.
    QSaveFile out(QString::fromLocal8Bit(InterfaceSettingsFileName().c_str()));
    const auto size = static_cast<qint64>(bytes.size());
    const bool ok = out.open(QIODevice::WriteOnly) &&
                    out.write(reinterpret_cast<const char*>(bytes.data()), size) == size &&
                    out.commit();
    if (!ok) {
        platform.message(TITLE_ERROR,
                         std::string("Can not open File : ") + INTERFACE_SETTINGS_FILE_NAME);
        return -1;
    }
    return 1;
}

void ApplyPrintSettings(Platform& platform, const InterfaceSettings& s) {
    ApplyPrintSettings(platform, s.printColourMode, s.printOrientation, s.printHorizontalDpi,
                       s.printVerticalDpi);
}

}  // namespace dlv
