#pragma once
// The interface settings record and its file "Com.stp": interface kind, COM
// port, baud rate, GPIB primary address and the four print settings, stored
// byte for byte as 56 bytes, integers little-endian, reserved bytes zero:
//
//   0  int16 interface kind (0 GPIB, 1 RS-232)   2  int16 COM port (from 1)
//   4  int32 GPIB primary address                8  int32 baud rate
//  12  24 reserved bytes                         36  int32 print colour mode
//  40  int32 print orientation                  44  int32 horizontal dpi
//  48  int32 vertical dpi                        52  4 reserved bytes

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dlv {

class Platform;

inline constexpr std::int16_t INTERFACE_GPIB = 0;
inline constexpr std::int16_t INTERFACE_RS232 = 1;
inline constexpr std::size_t INTERFACE_SETTINGS_SIZE = 56;
inline constexpr const char* INTERFACE_SETTINGS_FILE_NAME = "Com.stp";

struct InterfaceSettings {
    std::int16_t interfaceKind = 0;
    std::int16_t comPort = 0;
    std::int32_t gpibAddress = 0;
    std::int32_t baudRate = 0;
    std::int32_t printColourMode = 0;
    std::int32_t printOrientation = 0;
    std::int32_t printHorizontalDpi = 0;
    std::int32_t printVerticalDpi = 0;

    bool isGpib() const { return interfaceKind == INTERFACE_GPIB; }
    // The print defaults given at start-up before the file is read.
    void setPrintDefaults();

    bool operator==(const InterfaceSettings&) const = default;
};

std::array<std::uint8_t, INTERFACE_SETTINGS_SIZE> EncodeInterfaceSettings(
    const InterfaceSettings& settings);
// Takes the first `size` bytes (at most 56) into the record; the fields not
// covered keep their values (a short file).
void DecodeInterfaceSettings(const std::uint8_t* bytes, std::size_t size,
                             InterfaceSettings& settings);

// The full name of "Com.stp" in the program data folder.
std::string InterfaceSettingsFileName();
// Reads up to 56 bytes of "Com.stp" into the record: 1 when the file opened,
// -1 when it cannot be opened. No message.
int ReadInterfaceSettings(InterfaceSettings& settings);
// Makes sure the program data folder exists and writes the 56 bytes: 1 when
// written; -1 after the message "Can not open File : Com.stp".
int WriteInterfaceSettings(Platform& platform, const InterfaceSettings& settings);

// ApplyPrintSettings (files/helpers.h) with the print fields of the record.
void ApplyPrintSettings(Platform& platform, const InterfaceSettings& settings);

}  // namespace dlv
