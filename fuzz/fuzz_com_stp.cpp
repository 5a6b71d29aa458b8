// The interface settings file "Com.stp": the fuzz input is the file in the
// program data folder. Properties: a file shorter than its 56 bytes counts as
// missing and leaves the record as it was; a file that is read gives a record
// whose image is the file's first 56 bytes with the reserved bytes zero, and
// which writes and reads back equal; its print settings apply without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/core/interface_settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("DLV7418_DATA_DIR", dlvfuzz::ScratchFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dlvfuzz::WriteFile(dlv::InterfaceSettingsFileName(),
                       std::string_view(reinterpret_cast<const char*>(data), size));
    dlv::InterfaceSettings settings;
    settings.setPrintDefaults();
    const dlv::InterfaceSettings before = settings;

    if (dlv::ReadInterfaceSettings(settings) != 1) {
        FUZZ_CHECK(size < dlv::INTERFACE_SETTINGS_SIZE);
        FUZZ_CHECK(settings == before);
        return 0;
    }
    FUZZ_CHECK(size >= dlv::INTERFACE_SETTINGS_SIZE);
    const auto image = dlv::EncodeInterfaceSettings(settings);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const bool reserved = (i >= 12 && i < 36) || i >= 52;
        FUZZ_CHECK(image[i] == (reserved ? 0 : data[i]));
    }

    dlvfuzz::QuietPlatform platform;
    dlv::ApplyPrintSettings(platform, settings);
    FUZZ_CHECK(dlv::WriteInterfaceSettings(platform, settings) == 1);
    dlv::InterfaceSettings reread;
    FUZZ_CHECK(dlv::ReadInterfaceSettings(reread) == 1);
    FUZZ_CHECK(reread == settings);
    return 0;
}
