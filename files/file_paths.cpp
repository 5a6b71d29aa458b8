#include "files/file_paths.h"

#include <QDir>
#include <QString>
#include <QTemporaryFile>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/file_names.h"
#include "platform/platform.h"

namespace dlv {

namespace {

FilePathSet& programPaths() {
    static FilePathSet paths;
    return paths;
}

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(path), error);
}

// A stored path the program can use: not empty, absolute, and free of control
// characters (bytes below 0x20 and 0x7F).
bool isUsablePath(const std::string& path) {
    if (path.empty() || !std::filesystem::path(path).is_absolute()) return false;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// A folder that exists (or was just created) and takes a new file: a path
// under /proc or through a regular file does not.
bool isWritableFolder(const std::string& path) {
    if (!isFolder(path)) return false;
    QTemporaryFile probe(DecodeFileName(path) + QStringLiteral("/.dlv7418-XXXXXX"));
    return probe.open();  // removed again when probe goes
}

void createOneLevel(const std::string& path) {
    if (path.empty()) return;
    std::error_code ignored;  // a drive, an existing folder or a refused level: passed over
    std::filesystem::create_directory(std::filesystem::path(path), ignored);
}

}  // namespace

std::string FilePathsFileName() {
    return ProgramDataFolder() + "/" + FILE_PATHS_FILE_NAME;
}

const char* DefaultSubfolder(int index) {
    static constexpr const char* names[FILE_PATH_COUNT] = {"Backup", "Config", "Measurement Values",
                                                           "Datalogger"};
    return index >= 0 && index < FILE_PATH_COUNT ? names[index] : "";
}

std::string DefaultFilePath(int index) {
    // The platform's own separator, so a stored path reads as the user
    // expects on Windows (backslashes) as well.
    return EncodeFileName(QDir::toNativeSeparators(
        DecodeFileName(ProgramDataFolder() + "/" + DefaultSubfolder(index))));
}

std::array<char, FILE_PATHS_FILE_SIZE> EncodeFilePaths(const FilePathSet& paths) {
    std::array<char, FILE_PATHS_FILE_SIZE> bytes{};
    for (int i = 0; i < FILE_PATH_COUNT; ++i) {
        const std::string& text = paths.path[static_cast<std::size_t>(i)];
        const std::size_t n = std::min(text.size(), FILE_PATH_FIELD_SIZE - 1);
        std::memcpy(bytes.data() + static_cast<std::size_t>(i) * FILE_PATH_FIELD_SIZE, text.data(),
                    n);
    }
    return bytes;
}

FilePathSet DecodeFilePaths(const std::array<char, FILE_PATHS_FILE_SIZE>& bytes) {
    FilePathSet paths;
    for (int i = 0; i < FILE_PATH_COUNT; ++i) {
        const char* field = bytes.data() + static_cast<std::size_t>(i) * FILE_PATH_FIELD_SIZE;
        // A field without a terminator is read as the program writes it, to
        // the byte before the field's last, so a path loads, saves and loads
        // again the same.
        paths.path[static_cast<std::size_t>(i)] =
            std::string(field, strnlen(field, FILE_PATH_FIELD_SIZE - 1));
    }
    return paths;
}

bool EnsureDirectory(const std::string& path) {
    if (path.empty()) return false;
    if (isFolder(path)) return true;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (isSeparator(path[i])) createOneLevel(path.substr(0, i));
    }
    createOneLevel(path);
    return isFolder(path);
}

void LoadFilePaths(Platform& platform) {
    FilePathSet& paths = programPaths();
    const std::string fileName = FilePathsFileName();
    {
        std::ifstream in(fileName, std::ios::binary);
        std::array<char, FILE_PATHS_FILE_SIZE> bytes{};
        if (in && in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) &&
            in.gcount() == static_cast<std::streamsize>(bytes.size())) {
            paths = DecodeFilePaths(bytes);
            in.close();
            // A path that is empty, relative or holds control characters
            // would create folders in unexpected places, and one whose
            // folder cannot be made or written to (under /proc, a regular
            // file in the way) would fail at every save: its default instead.
            std::string replaced;
            for (int i = 0; i < FILE_PATH_COUNT; ++i) {
                std::string& folder = paths.path[static_cast<std::size_t>(i)];
                if (isUsablePath(folder) && EnsureDirectory(folder) && isWritableFolder(folder))
                    continue;
                folder = DefaultFilePath(i);
                replaced += (replaced.empty() ? "" : ", ") + std::to_string(i);
                EnsureDirectory(folder);
            }
            if (!replaced.empty()) {
                platform.message(MESSAGE_PATHS_LOAD_TITLE,
                                 "The stored file path " + replaced +
                                     " is not usable! Its default file path will be set!");
            }
            return;
        }
    }
    // Missing, unreadable or short: the defaults.
    EnsureDirectory(ProgramDataFolder());
    bool canCreate = false;
    {
        std::ofstream probe(fileName, std::ios::binary | std::ios::app);
        canCreate = static_cast<bool>(probe);
    }
    for (int i = 0; i < FILE_PATH_COUNT; ++i) {
        paths.path[static_cast<std::size_t>(i)] = DefaultFilePath(i);
        EnsureDirectory(paths.path[static_cast<std::size_t>(i)]);
    }
    if (canCreate) {
        SaveFilePaths(platform);
    } else {
        platform.message(
            MESSAGE_PATHS_LOAD_TITLE,
            "The stored file paths could not be loaded! Default file paths will be set!");
    }
}

bool SaveFilePaths(Platform& platform) {
    const auto bytes = EncodeFilePaths(programPaths());
    // Written beside and renamed into place, so a second instance starting
    // meanwhile never reads a half-written file.
    SavedFile out(FilePathsFileName());
    const auto size = static_cast<qint64>(bytes.size());
    const bool ok =
        out.open(QIODevice::WriteOnly) && out.write(bytes.data(), size) == size && out.commit();
    if (!ok) platform.message("Error saving file paths", "The file paths could not be saved!");
    return ok;
}

const FilePathSet& GetFilePaths() {
    return programPaths();
}

void SetFilePaths(const FilePathSet& paths) {
    programPaths() = paths;
}

void ResetFilePathsForTests() {
    programPaths() = FilePathSet{};
}

}  // namespace dlv
