// The list of export types "export.exp": the fuzz input is the file.
// Properties: at most ten types, each with a display name and a format file
// name that stays inside the format folder (a plain name, as the type holds
// it); reaching the tenth type says so.
#include <cstddef>
#include <cstdint>

#include "files/export_format.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = dlvfuzz::ScratchFolder();
    dlvfuzz::WriteFile(folder + "/" + dlv::EXPORT_TYPES_FILE_NAME,
                       std::string_view(reinterpret_cast<const char*>(data), size));
    dlvfuzz::QuietPlatform platform;
    const std::vector<dlv::ExportType> types = dlv::LoadExportTypes(platform, folder);
    FUZZ_CHECK(types.size() <= static_cast<std::size_t>(dlv::MAX_EXPORT_TYPES));
    for (const dlv::ExportType& type : types) {
        FUZZ_CHECK(!type.displayName.empty());
        FUZZ_CHECK(dlv::IsPlainFormatFileName(type.formatFile.str()));
    }
    if (types.size() == static_cast<std::size_t>(dlv::MAX_EXPORT_TYPES))
        FUZZ_CHECK(platform.lastMessage == dlv::MESSAGE_TOO_MANY_TYPES);
    return 0;
}
