// --format and --remark of measure and logger-readout: the export type of the
// program's ASCII export (a format file of the program's format folder).
#include <cstdio>

#include "app/core/ascii_export.h"
#include "arguments.h"
#include "commands.h"
#include "files/export_format.h"
#include "platform/platform.h"

namespace cli {

void addExportOptions(QCommandLineParser& parser) {
    parser.addOption(
        {"record", "measure: also record the values to FILE in the export format.", "FILE"});
    parser.addOption({"format",
                      "measure --record, logger-readout: the format file (FILE.for) of the "
                      "format folder; default the first export type of \"export.exp\".",
                      "FILE.for"});
    parser.addOption(
        {"remark", "measure --record, logger-readout: the remark of the file.", "TEXT"});
}

std::string exportFormatFile(const QCommandLineParser& parser, dlv::Platform& platform) {
    if (parser.isSet("format")) return argBytes(parser.value("format"));
    const std::vector<dlv::ExportType> types =
        dlv::LoadExportTypes(platform, dlv::ProgramFormatFolders(platform));
    if (types.empty()) {
        std::fprintf(stderr, "no export type in \"export.exp\" of %s\n",
                     dlv::ProgramFormatFolder(platform).c_str());
        return {};
    }
    return types.front().formatFile.str();
}

}  // namespace cli
