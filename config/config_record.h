#pragma once
// ConfigRecord: the byte image of the device configuration model as it is
// stored in configuration files (one image) and backup files (32 images, one
// per store number). The ten records follow one another without header,
// version or checksum; integers are 32-bit two's complement and doubles
// IEEE 754 binary64, both little-endian; texts are zero-terminated in their
// fixed fields. Conversion is field by field, so the image is the same on
// every compiler and platform. Padding is written as zero and ignored on
// reading.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/device_config.h"

namespace dlv {

inline constexpr std::size_t CONFIG_RECORD_SIZE = 3900;
inline constexpr std::size_t BACKUP_FILE_SIZE = CONFIG_RECORD_SIZE * BACKUP_STORES;  // 124800

using ConfigRecord = std::array<std::uint8_t, CONFIG_RECORD_SIZE>;

// Offsets of the ten records within the image.
namespace record_offset {
inline constexpr std::size_t IDENTITY = 0;
inline constexpr std::size_t MEASUREMENT = 132;
inline constexpr std::size_t LOGGER = 188;
inline constexpr std::size_t ENVELOPE = 2348;
inline constexpr std::size_t LIMITS = 2444;
inline constexpr std::size_t PRINTER = 2596;
inline constexpr std::size_t READOUT = 2648;
inline constexpr std::size_t TEMP_COMP = 2668;
inline constexpr std::size_t STORES = 2828;
inline constexpr std::size_t ACCESS = 3824;
}  // namespace record_offset

// The whole model as its image; padding bytes are zero.
ConfigRecord EncodeConfigRecord(const DeviceConfig& config);
// Replaces every field of the model, identification included, by the image.
void DecodeConfigRecord(std::span<const std::uint8_t, CONFIG_RECORD_SIZE> image,
                        DeviceConfig& config);

}  // namespace dlv
