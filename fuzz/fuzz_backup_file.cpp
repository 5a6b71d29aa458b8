// The backup file loader (".bak", a restore into a scripted meter that takes
// every command and answers no query). The first input byte chooses the
// file: odd, the rest of the input is the file as it is (any length); even,
// the rest is repeated to the size of a whole backup file (32 records), so
// the records differ from one another.
// Properties: a file of another size than 32 whole records sends nothing
// and leaves the model as it was; a restore that is done stores every record under its
// number, 0 to 31 in order, once each; one that is refused sends nothing; no
// command text holds a control character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/config_files.h"
#include "config/config_record.h"
#include "fuzz_support.h"
#include "hv7418/session.h"
#include "hv7418/textnum.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const std::string path = dlvfuzz::ScratchFolder() + "/input.bak";
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    if (data[0] & 1) {
        file = rest;
    } else {
        file.reserve(dlv::BACKUP_FILE_SIZE);
        while (file.size() < dlv::BACKUP_FILE_SIZE)
            file.append(rest.substr(0, dlv::BACKUP_FILE_SIZE - file.size()));
    }
    dlvfuzz::WriteFile(path, file);

    int handle = 0;
    const auto backend = dlvfuzz::OpenScriptedMeter(handle);
    FUZZ_CHECK(handle > 0);
    const std::vector<std::string>& lines = backend->state->lines;
    const std::size_t linesBefore = lines.size();

    dlvfuzz::QuietPlatform platform;
    dlv::DeviceConfig config;
    config.identity.idn1 = "before";
    const dlv::ConfigRecord before = dlv::EncodeConfigRecord(config);
    double estimate = 0;
    dlv::TransferContext context{platform, handle, config, estimate};
    const int result = dlv::LoadBackupFileFrom(context, path);

    std::vector<std::string> stored;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        for (char c : lines[i]) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != '\x7f');
        if (lines[i].rfind("*SAV ", 0) == 0) stored.push_back(lines[i]);
    }
    if (file.size() != dlv::BACKUP_FILE_SIZE) FUZZ_CHECK(result == -1);
    if (result == 1) {
        FUZZ_CHECK(stored.size() == static_cast<std::size_t>(dlv::BACKUP_STORES));
        for (int n = 0; n < dlv::BACKUP_STORES; ++n)
            FUZZ_CHECK(stored[static_cast<std::size_t>(n)] ==
                       hv7418::textnum::format("*SAV %d", n));
    } else {
        FUZZ_CHECK(lines.size() == linesBefore);
        FUZZ_CHECK(dlv::EncodeConfigRecord(config) == before);
        FUZZ_CHECK(platform.messages > 0);
    }
    hv7418::Meter_ResetForTests();
    hv7418::serial::Serial_SetBackend(nullptr);
    return 0;
}
