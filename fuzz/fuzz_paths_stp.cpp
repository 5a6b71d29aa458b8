// The folder settings file "paths.stp": the fuzz input gives the four
// stored paths. So that a run never creates folders across the machine,
// ".." is taken out of every path, an absolute path is moved under the
// scratch folder and relative ones resolve in a scratch working folder.
// Properties: each loaded path is the stored one or its default; what is
// loaded encodes into an image that decodes to it, and saves and loads back
// equal.
#include <QDir>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/file_paths.h"
#include "fuzz_support.h"

namespace {

const std::string& Root() {
    static const std::string root = dlvfuzz::ScratchFolder() + "/root";
    return root;
}

std::string Confined(std::string path) {
    for (std::size_t at = path.find(".."); at != std::string::npos; at = path.find(".."))
        path.replace(at, 2, "_.");
    if (!path.empty() && path[0] == '/') path = Root() + path;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("DLV7418_DATA_DIR", dlvfuzz::ScratchFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh working folder and root for the folders this input creates.
    QDir(QString::fromStdString(Root())).removeRecursively();
    QDir().mkpath(QString::fromStdString(Root() + "/cwd"));
    if (chdir((Root() + "/cwd").c_str()) != 0) return 0;

    // The stored bytes as they came; a path that had to be confined is
    // written in its place as the program would write it.
    std::array<char, dlv::FILE_PATHS_FILE_SIZE> image{};
    std::copy(data, data + std::min(size, image.size()), image.begin());
    const dlv::FilePathSet stored = dlv::DecodeFilePaths(image);
    for (std::size_t i = 0; i < dlv::FILE_PATH_COUNT; ++i) {
        const std::string confined = Confined(stored.path[i]);
        if (confined == stored.path[i]) continue;
        dlv::FilePathSet one;
        one.path[i] = confined;
        const auto field = dlv::EncodeFilePaths(one);
        const std::size_t at = i * dlv::FILE_PATH_FIELD_SIZE;
        std::copy(field.begin() + at, field.begin() + at + dlv::FILE_PATH_FIELD_SIZE,
                  image.begin() + at);
    }
    const bool whole = size >= dlv::FILE_PATHS_FILE_SIZE;
    dlvfuzz::WriteFile(dlv::FilePathsFileName(),
                       std::string_view(image.data(), whole ? image.size() : size));

    dlvfuzz::QuietPlatform platform;
    dlv::ResetFilePathsForTests();
    dlv::LoadFilePaths(platform);
    const dlv::FilePathSet loaded = dlv::GetFilePaths();
    const dlv::FilePathSet expected = dlv::DecodeFilePaths(image);
    for (int i = 0; i < dlv::FILE_PATH_COUNT; ++i) {
        const std::string& path = loaded.path[static_cast<std::size_t>(i)];
        FUZZ_CHECK((whole && path == expected.path[static_cast<std::size_t>(i)]) ||
                   path == dlv::DefaultFilePath(i));
    }

    FUZZ_CHECK(dlv::DecodeFilePaths(dlv::EncodeFilePaths(loaded)) == loaded);
    FUZZ_CHECK(dlv::SaveFilePaths(platform));
    dlv::ResetFilePathsForTests();
    dlv::LoadFilePaths(platform);
    FUZZ_CHECK(dlv::GetFilePaths() == loaded);
    return 0;
}
