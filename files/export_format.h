#pragma once
// Export formats: the list of export types "export.exp" and the format files
// (such as "user.for") in the format folder "format.for" of the program
// directory, and the program's current format, format file name and remark.
//
// The program reads its formats from two folders: the user's, where
// "user.for" is saved and which is read first, and the shipped one, read
// after; so the shipped files are the defaults and are written only when the
// shipped folder is the user's as well (a program run from its build folder).
//
// A format file holds four lines; each value is followed by a comment:
//   1  max lines (a decimal integer; kept and written back, never applied)
//   2  the file extension with its dot, at most 4 characters (".txt")
//   3  the decimal separator: the line's very first character (a tab counts)
//   4  the column separator: the line's very first character
// "export.exp" holds one export type per line, "<display name> <format file>",
// and ends at a line beginning with "<ende>" or at the end of the file.
//
// Files are read and written as 8-bit text; written lines end with CR LF on
// every platform, read lines may end with CR LF or LF.

#include <string>
#include <vector>

#include "config/device_config.h"

namespace dlv {

class Platform;

inline constexpr const char* FORMAT_FOLDER_NAME = "format.for";
inline constexpr const char* EXPORT_TYPES_FILE_NAME = "export.exp";
inline constexpr const char* USER_FORMAT_FILE_NAME = "user.for";
inline constexpr int MAX_EXPORT_TYPES = 10;
inline constexpr int MAX_FORMAT_LINE = 79;  // characters of a line that are read
inline constexpr int MAX_REMARK = 100;
inline constexpr const char* MESSAGE_TOO_MANY_TYPES = "To many export types";
inline constexpr const char* MESSAGE_BAD_EXTENSION =
    "Insufficient file extension. Example : <.txt>";

struct ExportFormat {
    int maxLines = 0;
    FixedText<5> extension = ".txt";  // with the dot, at most 4 characters
    char decimalSeparator = '.';
    char columnSeparator = ';';

    bool operator==(const ExportFormat&) const = default;
};

// A format whose decimal separator is also its column separator gives files
// that no program reads back ("1,2223,Ohm"): refused with this message.
inline constexpr const char* MESSAGE_SAME_SEPARATORS =
    "The decimal separator and the column separator must differ: with the same character for "
    "both, the exported numbers cannot be told from the columns.";
inline bool SeparatorsDiffer(const ExportFormat& format) {
    return format.decimalSeparator != format.columnSeparator;
}

struct ExportType {
    FixedText<21> displayName;  // at most 20 characters
    FixedText<15> formatFile;   // at most 14 characters, a plain file name

    bool operator==(const ExportType&) const = default;
};

// The program-wide export state: the current format (shared by the
// data-logger export and the recording), the name of the format file last
// chosen (empty until one is chosen) and the remark, which the interactive
// panel also shows as its chart label.
struct ExportState {
    ExportFormat format;
    std::string formatFileName;
    FixedText<MAX_REMARK + 1> remark;
};

ExportState& CurrentExport();
// Back to the state at program start.
void ResetExportStateForTests();

// "<programDirectory>/format.for".
std::string FormatFolder(const std::string& programDirectory);

struct FormatFolders {
    std::string user;     // "user.for" is saved here; read first
    std::string shipped;  // the formats the program came with; read after
};

// The folder of the two to read the named file from: the user's when the
// file is there, else the shipped one.
std::string FolderHolding(const FormatFolders& folders, const std::string& fileName);

// True for a name that stays inside the format folder when joined to it: not
// empty, at most 14 characters, no "/", "\\" or ":" and no "..".
bool IsPlainFormatFileName(const std::string& name);

// The user format's extension rule: at least 4 characters, beginning with ".".
bool IsValidExtension(const std::string& extension);

// Reads "export.exp" from the folder. Missing: "Can not open File : export.exp"
// and an empty list. Blank lines, lines with a single word and entries whose
// display name begins with a zero byte are passed over; an entry whose format
// file name is not a plain name (or holds a zero byte) is skipped with
// "Can not open File : <name>". When the tenth entry has been read, "To many
// export types" is shown and reading stops. Every message titled
// "Error-Message :".
std::vector<ExportType> LoadExportTypes(Platform& platform, const std::string& formatFolder);
// The same from the folder of the two that holds "export.exp".
std::vector<ExportType> LoadExportTypes(Platform& platform, const FormatFolders& folders);

// Reads the named format file of the folder into format. On failure (missing,
// or not a plain name) shows "Can not open File : <name>", leaves format as it
// was and returns -1; otherwise 1. A value whose line is missing or empty (or
// a max-lines line without a number, or an extension beginning with a zero
// byte) keeps its previous content.
int ReadFormatFile(Platform& platform, const std::string& formatFolder, const std::string& fileName,
                   ExportFormat& format);
// The same from the folder of the two that holds the file.
int ReadFormatFile(Platform& platform, const FormatFolders& folders, const std::string& fileName,
                   ExportFormat& format);

// The bytes of "user.for" for the format: four lines with their fixed comments,
// the last without a line end.
std::string UserFormatText(const ExportFormat& format);

// Writes "user.for" in the folder, replacing an existing file. On failure
// shows "Can not open File : user.for", saves nothing and returns -1.
int SaveUserFormat(Platform& platform, const std::string& formatFolder, const ExportFormat& format);
// The same into the user's folder, created first when missing; the shipped
// folder is left as it is.
int SaveUserFormat(Platform& platform, const FormatFolders& folders, const ExportFormat& format);

}  // namespace dlv
