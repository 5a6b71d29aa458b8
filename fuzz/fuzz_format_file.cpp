// A format file ("user.for" and the others of the format folder): the fuzz
// input is the file. Properties: a format that is read saves as "user.for"
// and reads back equal; its extension keeps to four characters.
#include <cstddef>
#include <cstdint>

#include "files/export_format.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = dlvfuzz::ScratchFolder();
    dlvfuzz::WriteFile(folder + "/fuzz.for",
                       std::string_view(reinterpret_cast<const char*>(data), size));
    dlvfuzz::QuietPlatform platform;
    dlv::ExportFormat format;
    FUZZ_CHECK(dlv::ReadFormatFile(platform, folder, "fuzz.for", format) == 1);
    FUZZ_CHECK(format.extension.size() <= 4);

    FUZZ_CHECK(dlv::SaveUserFormat(platform, folder, format) == 1);
    dlv::ExportFormat reread;
    reread.extension = ".xyz";
    reread.decimalSeparator = 'D';
    reread.columnSeparator = 'C';
    reread.maxLines = -7;
    FUZZ_CHECK(dlv::ReadFormatFile(platform, folder, dlv::USER_FORMAT_FILE_NAME, reread) == 1);
    FUZZ_CHECK(reread == format);
    FUZZ_CHECK(platform.messages == 0);
    return 0;
}
