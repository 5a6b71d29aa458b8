#pragma once
// Starting an ASCII export once the user has chosen an export type (the
// format file named by an entry of "export.exp"), and the data-logger
// export. No widgets: every pop-up goes through the platform services, so
// the program's panels and dlv7418-cli share these.
//
// The export state (current format, format file name, remark) is
// CurrentExport() of files/export_format.h.

#include <string>

#include "config/device_config.h"
#include "config/readout_buffer.h"
#include "files/export_format.h"

namespace dlv {

class Platform;

inline constexpr const char* EXPORT_DIALOG_TITLE = "Data export";
inline constexpr const char* REMARK_TITLE = "Enter Remark";
inline constexpr const char* REMARK_TEXT = "Please enter the remark";

// The format folder of the program directory the platform names: the one
// beside the executable (the build tree), else the installed one in
// "../share/dlv7418" from it; the one beside when neither is there.
std::string ProgramFormatFolder(Platform& platform);

// The program's two format folders: the shipped one is ProgramFormatFolder;
// the user's is the one beside the executable when that is there and the
// platform says the program may write in its folder (the build tree, the
// demo), else the program data folder (platform/program_data.h), so an
// installed program never writes into its own or its shared folder.
FormatFolders ProgramFormatFolders(Platform& platform);

// The path with the extension appended when it does not already end with it
// (letter case ignored); an empty extension leaves the path as it is.
std::string WithExtension(const std::string& path, const std::string& extension);

// The steps shared by both kinds of export: the format file becomes the
// current format file name and is read into the current format ("Can not
// open File : <name>" when missing); the file dialog "Data export" opens in
// the working folder of folderIndex (files/file_paths.h) with the pattern
// "*<extension>"; a chosen name without the extension gets it; the remark
// prompt "Enter Remark" sets the current remark (Esc leaves it empty).
// Returns the chosen path, or empty when the format file is missing or the
// dialog was cancelled (no remark is asked then).
std::string ChooseExportFile(Platform& platform, const std::string& formatFileName,
                             int folderIndex);

// Writes the data-logger export of the buffer to path in the current format
// with the current remark, under the busy cursor, and closes the file. The
// block name comes from logger. When the file cannot be opened or a write
// fails, shows "Can not open File : <path>" and returns -1; else 1.
int WriteReadoutExportFile(Platform& platform, const std::string& path, const ReadoutBuffer& buffer,
                           const LoggerSettings& logger);

// ChooseExportFile in the data-logger folder, then WriteReadoutExportFile.
// 1 written; -1 not started (format file missing, dialog cancelled) or failed.
int ExportReadoutWithFormat(Platform& platform, const std::string& formatFileName,
                            const ReadoutBuffer& buffer, const LoggerSettings& logger);

}  // namespace dlv
