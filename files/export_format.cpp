/*
 * Reads and writes the export-format files of the format folders and holds the program-wide export
 * state. readLines and words turn a file into trimmed lines and blank-separated words, which
 * LoadExportTypes and ReadFormatFile parse; SaveUserFormat writes the text that UserFormatText
 * builds. The FormatFolders overloads first pick a folder with FolderHolding and then call the
 * single-folder overloads. CurrentExport hands every caller the same ExportState, made on first
 * use.
 */
#include "files/export_format.h"

#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cstdlib>

#include "files/file_paths.h"
#include "platform/file_names.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// Adds a slash only when the folder lacks one: "fmt" and "x.for" give "fmt/x.for", "fmt/" or
// "fmt\\" keep their own separator, and an empty folder leaves the name unchanged.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

void cannotOpen(Platform& platform, const std::string& name) {
    platform.message(TITLE_ERROR, "Can not open File : " + name);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The lines of a text file, each without its line end and cut to
// MAX_FORMAT_LINE characters. False when the file cannot be opened.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly)) return false;
    // The tail's line-end characters are stripped repeatedly, so "12\r\n" and "12\n" both give
    // "12", and a last line without a line end is kept too; the cut to MAX_FORMAT_LINE comes after
    // stripping.
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r')) line.chop(1);
        lines.push_back(line.left(MAX_FORMAT_LINE).toStdString());
    }
    return true;
}

// The blank-separated words of a line.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // Runs of blanks and tabs split the words and are dropped, and only non-empty words are kept:
    // "  user \t user.for " gives "user" and "user.for".
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        std::size_t end = i;
        while (end < line.size() && !isBlank(line[end])) ++end;
        if (end > i) out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace

ExportState& CurrentExport() {
    static ExportState state;
    return state;
}

void ResetExportStateForTests() {
    CurrentExport() = ExportState{};
}

std::string FormatFolder(const std::string& programDirectory) {
    return joinPath(programDirectory, FORMAT_FOLDER_NAME);
}

std::string FolderHolding(const FormatFolders& folders, const std::string& fileName) {
    // A name that is not plain is never joined to the user's folder: it goes to the shipped
    // folder, where ReadFormatFile refuses it again. Only a regular file counts as present, so a
    // folder of that name falls back to the shipped one.
    if (!IsPlainFormatFileName(fileName)) return folders.shipped;
    const QFileInfo inUsers(DecodeFileName(joinPath(folders.user, fileName)));
    return inUsers.isFile() ? folders.user : folders.shipped;
}

bool IsPlainFormatFileName(const std::string& name) {
    if (name.empty() || name.size() > decltype(ExportType::formatFile)::capacity) return false;
    if (name.find_first_of("/\\:") != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

bool IsValidExtension(const std::string& extension) {
    // Only the length and the leading dot are checked: ".txt" and ".html" pass, ".tx" and "txt."
    // fail.
    return extension.size() >= 4 && extension[0] == '.';
}

std::vector<ExportType> LoadExportTypes(Platform& platform, const std::string& formatFolder) {
    std::vector<ExportType> types;
    std::vector<std::string> lines;
    if (!readLines(joinPath(formatFolder, EXPORT_TYPES_FILE_NAME), lines)) {
        cannotOpen(platform, EXPORT_TYPES_FILE_NAME);
        return types;
    }
    for (const std::string& line : lines) {
        // A line beginning with "<ende>" ends the list even when more lines follow; words after
        // the second on a line are ignored.
        if (line.rfind("<ende>", 0) == 0) break;
        const std::vector<std::string> w = words(line);
        if (w.size() < 2) continue;
        // A field ends at a zero byte: a display name it holds as empty is
        // passed over, a format file name it cannot hold whole is refused.
        const ExportType type{w[0], w[1]};
        if (type.displayName.empty()) continue;
        if (!IsPlainFormatFileName(w[1]) || type.formatFile.view() != w[1]) {
            cannotOpen(platform, w[1]);
            continue;
        }
        types.push_back(type);
        // Checked after the push, so the tenth entry is kept and the message appears whenever ten
        // are read, even when no line follows.
        if (static_cast<int>(types.size()) == MAX_EXPORT_TYPES) {
            platform.message(TITLE_ERROR, MESSAGE_TOO_MANY_TYPES);
            break;
        }
    }
    return types;
}

std::vector<ExportType> LoadExportTypes(Platform& platform, const FormatFolders& folders) {
    return LoadExportTypes(platform, FolderHolding(folders, EXPORT_TYPES_FILE_NAME));
}

int ReadFormatFile(Platform& platform, const FormatFolders& folders, const std::string& fileName,
                   ExportFormat& format) {
    return ReadFormatFile(platform, FolderHolding(folders, fileName), fileName, format);
}

int ReadFormatFile(Platform& platform, const std::string& formatFolder, const std::string& fileName,
                   ExportFormat& format) {
    std::vector<std::string> lines;
    if (!IsPlainFormatFileName(fileName) || !readLines(joinPath(formatFolder, fileName), lines)) {
        cannotOpen(platform, fileName);
        return -1;
    }
    // Values are gathered in a copy and written back only at the end, so format changes only after
    // the file was read.
    ExportFormat read = format;
    if (lines.size() > 0) {
        const char* text = lines[0].c_str();
        char* end = nullptr;
        // strtol skips leading blanks and stops at the comment: "250 \t\t Max..." gives 250. A
        // line with no number leaves end at text, and the old value stays.
        const long value = std::strtol(text, &end, 10);
        if (end != text) read.maxLines = static_cast<int>(value);
    }
    if (lines.size() > 1) {
        // Only the first word counts, and it is cut to four characters: ".html" becomes ".htm".
        const std::vector<std::string> w = words(lines[1]);
        // An extension that its field holds as empty (it begins with a zero
        // byte) is taken like an empty line.
        if (!w.empty() && w[0][0] != '\0') read.extension = w[0].substr(0, 4);
    }
    if (lines.size() > 2 && !lines[2].empty()) read.decimalSeparator = lines[2][0];
    if (lines.size() > 3 && !lines[3].empty()) read.columnSeparator = lines[3][0];
    format = read;
    return 1;
}

std::string UserFormatText(const ExportFormat& format) {
    std::string extension = format.extension.str();
    // The extension is padded on the left to four characters, so ".tx" becomes " .tx"; words drops
    // the blank again when the file is read back.
    if (extension.size() < 4) extension.insert(0, 4 - extension.size(), ' ');
    std::string text;
    text += std::to_string(format.maxLines) + " \t\t   Max Anzahl der Zeilen\r\n";
    text += extension + "        Datei Extension\r\n";
    text += std::string(1, format.decimalSeparator) + "         Dezimal Trenner\r\n";
    text += std::string(1, format.columnSeparator) + "         SpaltenTrenner";
    return text;
}

int SaveUserFormat(Platform& platform, const std::string& formatFolder,
                   const ExportFormat& format) {
    SavedFile file(joinPath(formatFolder, USER_FORMAT_FILE_NAME));
    const std::string text = UserFormatText(format);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        cannotOpen(platform, USER_FORMAT_FILE_NAME);
        return -1;
    }
    return 1;
}

int SaveUserFormat(Platform& platform, const FormatFolders& folders, const ExportFormat& format) {
    // A folder that cannot be made fails the save below, with its message.
    EnsureDirectory(folders.user);
    return SaveUserFormat(platform, folders.user, format);
}

}  // namespace dlv
