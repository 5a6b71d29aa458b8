/*
 * Finds the format folders and runs an ASCII export through the platform's dialogs, keeping its
 * choices in the shared CurrentExport state. ExportReadoutWithFormat first runs ChooseExportFile,
 * which reads the format file into that state and asks for a path and a remark. It then runs
 * WriteReadoutExportFile, which writes with that state's format and remark, so a write relies on
 * an earlier choose step.
 */
#include "app/core/ascii_export.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "files/export_format.h"
#include "files/export_writer.h"
#include "files/file_paths.h"
#include "files/helpers.h"
#include "platform/platform.h"
#include "platform/program_data.h"

namespace dlv {

std::string ProgramFormatFolder(Platform& platform) {
    const std::string directory = platform.programDirectory();
    const std::string beside = FormatFolder(directory);
    // An empty program directory, or an existing folder beside it, ends the search at once; only
    // otherwise is the installed share folder tried.
    if (directory.empty() || std::filesystem::is_directory(beside)) return beside;
    const std::filesystem::path installed =
        std::filesystem::path(directory).parent_path() / "share" / "dlv7418" / FORMAT_FOLDER_NAME;
    return std::filesystem::is_directory(installed) ? installed.string() : beside;
}

FormatFolders ProgramFormatFolders(Platform& platform) {
    FormatFolders folders;
    folders.shipped = ProgramFormatFolder(platform);
    const std::string directory = platform.programDirectory();
    // Comparing with FormatFolder(directory) rules out the installed share folder, so only an
    // existing, writable folder beside the executable serves as the user's folder too.
    const bool ownFolder = !directory.empty() && folders.shipped == FormatFolder(directory) &&
                           std::filesystem::is_directory(folders.shipped) &&
                           platform.programDirectoryWritable();
    folders.user = ownFolder ? folders.shipped : ProgramDataFolder();
    return folders;
}

std::string WithExtension(const std::string& path, const std::string& extension) {
    // A path shorter than the extension cannot end with it, and std::equal would run past its
    // start; e.g. "a" with ".txt" gives "a.txt".
    if (extension.empty() || path.size() < extension.size()) return path + extension;
    const bool ends =
        std::equal(extension.rbegin(), extension.rend(), path.rbegin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return ends ? path : path + extension;
}

std::string ChooseExportFile(Platform& platform, const std::string& formatFileName,
                             int folderIndex) {
    ExportState& state = CurrentExport();
    state.formatFileName = formatFileName;
    // Any result other than 1 stops before the dialog, with formatFileName already replaced.
    if (ReadFormatFile(platform, ProgramFormatFolders(platform), formatFileName, state.format) !=
        1) {
        return {};
    }
    const std::string extension = state.format.extension.str();
    const std::string chosen =
        platform.selectFile(GetFilePaths().path[static_cast<std::size_t>(folderIndex)],
                            "*" + extension, EXPORT_DIALOG_TITLE, FileDialogMode::Save);
    if (chosen.empty()) return {};
    // A cancelled dialog returns above, so the previous remark stays in the state.
    state.remark = platform.prompt(REMARK_TITLE, REMARK_TEXT, MAX_REMARK);
    return WithExtension(chosen, extension);
}

int WriteReadoutExportFile(Platform& platform, const std::string& path, const ReadoutBuffer& buffer,
                           const LoggerSettings& logger) {
    QFile file(QString::fromLocal8Bit(path.c_str()));
    bool written = false;
    // When open fails, written stays false and the busy cursor is never set.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        platform.setBusyCursor(true);
        BrokenDownTime now;
        ReadLocalTime(now);
        written = WriteDataLoggerExport(file, CurrentExport().format, buffer, logger,
                                        CurrentExport().remark.str(), now);
        file.close();
        platform.setBusyCursor(false);
    }
    // An open failure and a failed write both end here with the same message.
    if (!written) {
        platform.message(TITLE_ERROR, "Can not open File : " + path);
        return -1;
    }
    return 1;
}

int ExportReadoutWithFormat(Platform& platform, const std::string& formatFileName,
                            const ReadoutBuffer& buffer, const LoggerSettings& logger) {
    const std::string path = ChooseExportFile(platform, formatFileName, PATH_DATALOGGER);
    if (path.empty()) return -1;
    return WriteReadoutExportFile(platform, path, buffer, logger);
}

}  // namespace dlv
