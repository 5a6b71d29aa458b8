// The configuration file loader (".cfg"): the fuzz input is the file.
// Properties: a file the loader accepts is exactly one image and gives a
// model that saves as exactly
// one image and loads back to the same model (compared image to image, so a
// NaN compares equal to itself); a file it refuses leaves the model as it
// was.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "config/config_files.h"
#include "config/config_record.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = dlvfuzz::ScratchFolder() + "/input.cfg";
    static const std::string saved = dlvfuzz::ScratchFolder() + "/saved.cfg";
    dlvfuzz::WriteFile(input, std::string_view(reinterpret_cast<const char*>(data), size));

    dlvfuzz::QuietPlatform platform;
    dlv::DeviceConfig config;
    config.identity.idn1 = "before";
    const dlv::ConfigRecord before = dlv::EncodeConfigRecord(config);

    if (dlv::LoadConfigFileFrom(platform, config, input) != 1) {
        FUZZ_CHECK(dlv::EncodeConfigRecord(config) == before);
        FUZZ_CHECK(platform.messages > 0);
        return 0;
    }
    FUZZ_CHECK(size == dlv::CONFIG_RECORD_SIZE);
    const dlv::ConfigRecord image = dlv::EncodeConfigRecord(config);

    FUZZ_CHECK(dlv::SaveConfigFileTo(platform, config, saved) == 1);
    const std::string bytes = dlvfuzz::ReadFile(saved);
    FUZZ_CHECK(bytes.size() == dlv::CONFIG_RECORD_SIZE);
    FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), image.begin(), [](char a, std::uint8_t b) {
        return static_cast<std::uint8_t>(a) == b;
    }));

    dlv::DeviceConfig reloaded;
    FUZZ_CHECK(dlv::LoadConfigFileFrom(platform, reloaded, saved) == 1);
    FUZZ_CHECK(dlv::EncodeConfigRecord(reloaded) == image);
    FUZZ_CHECK(platform.messages == 0);
    return 0;
}
