/*
 * Writes the measured-value record file. StartRecording and StartRecordingTo end any running
 * recording, settle the format and pass to beginWith, which opens the file or standard output,
 * writes the header and hands the device to Session(). Value lines, gap lines and the headers of
 * later runs then go to Session().recordFile(), and any failed write goes through writeFailed,
 * which ends recording and shows one message. Two function-local statics carry state between
 * calls: the path of the open file, for that message, and whether the opening header still waits
 * for its first run.
 */
#include "app/core/recording.h"

#include <QFile>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/core/app_state.h"
#include "app/core/ascii_export.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "files/export_format.h"
#include "files/export_writer.h"
#include "files/file_paths.h"
#include "files/helpers.h"
#include "platform/file_names.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// The name of the open record file, for the message when a write fails.
std::string& recordPath() {
    static std::string path;
    return path;
}

// True until the first run into the freshly opened file has begun.
bool& headerUnused() {
    // Starts false; beginWith sets it true and BeginRecordedRun clears it at the first run.
    static bool unused = false;
    return unused;
}

// Opens the record file ("-": standard output), writes the header and hands
// the file to the session. A header that cannot be written says why, and a
// file this opened freshly goes again rather than stay empty.
int beginWith(Platform& platform, const std::string& path, const LimitSettings& limits) {
    auto file = std::make_unique<QFile>();
    const bool standardOutput = path == RECORD_TO_STANDARD_OUTPUT;
    std::error_code unknown;
    // A failed exists() check (unknown set) also counts as existing, so a header failure never
    // removes a file that may have been there before.
    const bool existed =
        standardOutput || std::filesystem::exists(std::filesystem::path(path), unknown) || unknown;
    const bool opened =
        standardOutput
            ? file->open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered,
                         QFileDevice::DontCloseHandle)
            : OpenFileByName(*file, path,
                             QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    if (!opened) {
        file.reset();
        platform.message(TITLE_ERROR, "Can not open File : " + path);
        return -1;
    }
    BrokenDownTime now;
    ReadLocalTime(now);
    if (!WriteRecordHeader(*file, CurrentExport().format, limits, CurrentExport().remark.str(),
                           now)) {
        file.reset();
        // Only a file this call created is removed; a failure to remove lands in unknown and is
        // ignored.
        if (!existed) std::filesystem::remove(std::filesystem::path(path), unknown);
        platform.message(TITLE_ERROR, MESSAGE_RECORD_WRITE_FAILED + path + " (" +
                                          LastExportWriteProblem() + ")");
        return -1;
    }
    recordPath() = path;
    // The first BeginRecordedRun then writes no second header under this one.
    headerUnused() = true;
    Session().beginRecording(std::move(file));
    return 1;
}

}  // namespace

bool RemarkAcceptable(const std::string& remark) {
    // size() counts bytes, so a character of several bytes in UTF-8 uses up several of the
    // MAX_REMARK places.
    if (remark.size() > static_cast<std::size_t>(MAX_REMARK)) return false;
    for (const char ch : remark) {
        const auto byte = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass, so non-ASCII text is kept.
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

int StartRecording(Platform& platform, const std::string& formatFileName,
                   const LimitSettings& limits) {
    // Recording is ended and the path cleared first, so a cancelled dialog or a failed open leaves
    // nothing recording.
    Session().endRecording();
    recordPath().clear();
    const std::string path = ChooseExportFile(platform, formatFileName, PATH_MEASVAL);
    if (path.empty()) return -1;
    return beginWith(platform, path, limits);
}

int StartRecordingTo(Platform& platform, const std::string& formatFileName, const std::string& path,
                     const std::string& remark, const LimitSettings& limits) {
    Session().endRecording();
    recordPath().clear();
    ExportState& state = CurrentExport();
    state.formatFileName = formatFileName;
    // The remark is stored only after the format file was read; on failure the call returns -1
    // before beginWith.
    if (ReadFormatFile(platform, ProgramFormatFolders(platform), formatFileName, state.format) !=
        1) {
        return -1;
    }
    state.remark = remark;
    return beginWith(platform, path, limits);
}

namespace {

// A line that could not be written ends recording with one message.
int writeFailed(Platform& platform) {
    QIODevice* file = Session().recordFile();
    // Standard output was opened by handle and has no file name, so for it the message falls back
    // to recordPath(), which then holds "-".
    const auto* named = qobject_cast<QFile*>(file);
    // The file ends with the last whole line (WriteExportPiece).
    const std::string path = named != nullptr && !named->fileName().isEmpty()
                                 ? EncodeFileName(named->fileName())
                                 : recordPath();
    // The file is closed before the message, so when the caller sees -1 recording has already
    // ended.
    Session().endRecording();
    platform.message(TITLE_ERROR,
                     MESSAGE_RECORD_WRITE_FAILED + path + " (" + LastExportWriteProblem() + ")");
    return -1;
}

}  // namespace

int RecordMeasuredValue(Platform& platform, const std::string& displayText) {
    // The value is dated now.
    return RecordMeasuredValue(platform, displayText, std::chrono::system_clock::now());
}

int RecordMeasuredValue(Platform& platform, const std::string& displayText,
                        std::chrono::system_clock::time_point at) {
    // Not recording gives -1 without a message, unlike a failed write.
    if (!Session().recording()) return -1;
    QIODevice* file = Session().recordFile();
    if (file != nullptr) {
        BrokenDownTime time;
        // to_time_t drops the part below a second; the line carries whole seconds.
        LocalTimeOf(std::chrono::system_clock::to_time_t(at), time);
        if (WriteMeasuredValueLine(*file, CurrentExport().format, displayText, time) == 1) return 1;
    }
    return writeFailed(platform);
}

int RecordLinkGap(Platform& platform, const BrokenDownTime& lost, const BrokenDownTime& back) {
    if (!Session().recording()) return -1;
    QIODevice* file = Session().recordFile();
    if (file != nullptr && WriteRecordGapLine(*file, CurrentExport().format, lost, back) == 1) {
        return 1;
    }
    return writeFailed(platform);
}

int BeginRecordedRun(Platform& platform, const LimitSettings& limits) {
    // Not recording counts as success, so the caller starts every run the same way.
    if (!Session().recording()) return 1;
    // Open the file, run 1: no new header; run 2: a header of its own with the limits it measures
    // with.
    if (headerUnused()) {
        headerUnused() = false;
        return 1;
    }
    QIODevice* file = Session().recordFile();
    BrokenDownTime now;
    ReadLocalTime(now);
    if (file != nullptr && WriteRecordHeader(*file, CurrentExport().format, limits,
                                             CurrentExport().remark.str(), now)) {
        return 1;
    }
    return writeFailed(platform);
}

void StopRecording() {
    // An outage still going on is marked too, up to now: every gap in the
    // values shows in the file, the last one as well.
    if (Session().recording() && Session().linkLost()) {
        BrokenDownTime now;
        ReadLocalTime(now);
        QIODevice* file = Session().recordFile();
        const bool marked = file != nullptr && WriteRecordGapLine(*file, CurrentExport().format,
                                                                  Reconnector().lostAt(), now) == 1;
        // Without a platform nothing reports the failed gap line, and recording ends normally
        // below.
        if (!marked && App().platform != nullptr) {
            writeFailed(*App().platform);
            return;
        }
    }
    Session().endRecording();
}

}  // namespace dlv
