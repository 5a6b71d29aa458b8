#pragma once
// The four working folders (backup, configuration, measured-value and
// data-logger files), their defaults under the program data folder, the
// folder settings file "paths.stp" and folder creation.
//
// "paths.stp": exactly 1040 bytes, the four paths in index order, each in a
// 260-byte field holding the path text and a terminating zero (the rest of
// the field zero). No header.

#include <array>
#include <cstddef>
#include <string>

#include "platform/program_data.h"

namespace dlv {

class Platform;

inline constexpr int FILE_PATH_COUNT = 4;
inline constexpr std::size_t FILE_PATH_FIELD_SIZE = 260;
inline constexpr std::size_t FILE_PATHS_FILE_SIZE = FILE_PATH_COUNT * FILE_PATH_FIELD_SIZE;
inline constexpr const char* FILE_PATHS_FILE_NAME = "paths.stp";
inline constexpr const char* MESSAGE_PATHS_LOAD_TITLE = "Error loading file paths";

// Indexes into FilePathSet::path.
enum FilePathIndex {
    PATH_BACKUP = 0,
    PATH_CONFIG = 1,
    PATH_MEASVAL = 2,
    PATH_DATALOGGER = 3,
};

struct FilePathSet {
    // Each at most 259 bytes when stored; a longer path is cut in the file.
    std::array<std::string, FILE_PATH_COUNT> path;

    bool operator==(const FilePathSet&) const = default;
};

// The full name of "paths.stp".
std::string FilePathsFileName();
// The default subfolder name of an index ("Backup", "Config", ...).
const char* DefaultSubfolder(int index);
// The program data folder followed by the default subfolder of the index.
std::string DefaultFilePath(int index);

// The byte image of "paths.stp", and back. Decoding takes exactly
// FILE_PATHS_FILE_SIZE bytes; each field's text ends at its first zero byte,
// and at most 259 bytes are read of a field without one (as many as are
// written).
std::array<char, FILE_PATHS_FILE_SIZE> EncodeFilePaths(const FilePathSet& paths);
FilePathSet DecodeFilePaths(const std::array<char, FILE_PATHS_FILE_SIZE>& bytes);

// Fills the program's FilePathSet at start-up: from "paths.stp" when it holds
// 1040 bytes (the four folders are then created if missing; a stored path
// that is empty, relative, holds control characters, or names a folder that
// cannot be created or written to takes its default, and one message "Error
// loading file paths" names the indexes); otherwise the
// defaults, created and saved (a "paths.stp" shorter than 1040 bytes counts as
// missing). When "paths.stp" cannot be created the defaults are kept in memory
// and the message "Error loading file paths" is shown.
void LoadFilePaths(Platform& platform);
// Writes the program's FilePathSet to "paths.stp". On failure shows "Error
// saving file paths" and returns false; the paths in memory stay as set.
bool SaveFilePaths(Platform& platform);
// Makes sure the folder exists, creating every missing level from the left.
// A level that cannot be created is passed over without a message. Returns
// true when the folder exists afterwards.
bool EnsureDirectory(const std::string& path);

// The program's FilePathSet (empty paths until LoadFilePaths).
const FilePathSet& GetFilePaths();
// Replaces it (the directory panel's OK); does not save.
void SetFilePaths(const FilePathSet& paths);
// Empties it again, as at program start.
void ResetFilePathsForTests();

}  // namespace dlv
