#pragma once
// Recording measured values to a text file (the measured-value record file).
// No widgets: every pop-up goes through the platform services, so the
// interactive panel, the measurement loop and dlv7418-cli call the same code.
//
// Who calls what:
//  - The record switch INTERACTIVE_RECORD turned on: OpenRecordingExport
//    (app/ui/panels/ascii_export_panel.h) shows PANEL_ASCII_EXPORT and calls
//    StartRecording with the chosen format file; a result other than 1 means
//    no recording runs and the switch goes back off.
//  - The measurement loop, for each value while Session().recording():
//    RecordMeasuredValue(platform, displayText). On -1 recording has ended
//    already (file closed, user told, recordingChanged(false) emitted, which
//    switches INTERACTIVE_RECORD off); the loop needs no more.
//  - The reconnect logic (app/core/reconnect.h), when the link to the meter
//    came back while recording: RecordLinkGap once, before the next value.
//  - Wherever recording ends (switch off, panel closed, read-out entry,
//    shutdown): StopRecording().
//  - dlv7418-cli measure --record FILE: StartRecordingTo with the format file
//    (--format, else the first entry of "export.exp"), the path and the
//    remark; then RecordMeasuredValue per value; StopRecording at the end.
//
// The file is opened unbuffered and every line is handed to the operating
// system with one write as soon as it is formed: a process killed at any
// moment leaves every earlier line whole.

#include <chrono>
#include <string>

#include "config/device_config.h"
#include "files/helpers.h"

namespace dlv {

class Platform;

// "Can not write File : <path> (<the system's reason>)".
inline constexpr const char* MESSAGE_RECORD_WRITE_FAILED = "Can not write File : ";
// The path of StartRecordingTo that means standard output.
inline constexpr const char* RECORD_TO_STANDARD_OUTPUT = "-";

// The remark of the record header (and the chart's label): at most 100
// characters, no control characters (a tab, a line end or another byte
// below 0x20, or 0x7F, would break the header's line).
inline constexpr const char* REMARK_PROMPT_TEXT =
    "Please enter the remark (at most 100 characters)";
inline constexpr const char* REMARK_REFUSED_TEXT =
    "The remark takes at most 100 characters and no control characters (tab, line end).";
bool RemarkAcceptable(const std::string& remark);

// The format file becomes the current format (ChooseExportFile of
// app/core/ascii_export.h, starting in the measured-value folder), the file
// is opened (replacing its content), the header with the comparator lines of
// limits is written, and the file goes to Session().beginRecording. A running
// recording is ended first. Returns 1 when recording; -1 when not (format
// file missing or dialog cancelled: silently; file not opened or header not
// written: "Can not open File : <path>").
int StartRecording(Platform& platform, const std::string& formatFileName,
                   const LimitSettings& limits);

// The same without dialogs: the format file (a plain name in the format
// folder), the path and the remark are given. A path of "-" records to
// standard output. A header that cannot be written gives "Can not write
// File : <path> (<reason>)" and removes the file when this created it.
int StartRecordingTo(Platform& platform, const std::string& formatFileName, const std::string& path,
                     const std::string& remark, const LimitSettings& limits);

// Writes one value line (WriteMeasuredValueLine of files/export_writer.h) with
// the local time to Session().recordFile(). 1 on success. -1 when not
// recording, or when the write failed: then the file is closed holding only
// whole lines (the part of the failed line the system took is cut off),
// recording ends and "Can not write File : <path>" is shown once.
int RecordMeasuredValue(Platform& platform, const std::string& displayText);
// The same with the time the value arrived (the loop prints and records one
// time for one value).
int RecordMeasuredValue(Platform& platform, const std::string& displayText,
                        std::chrono::system_clock::time_point at);

// Writes the line that marks the gap "# link lost hh:mm:ss - hh:mm:ss" in the
// record's columns (WriteRecordGapLine of files/export_writer.h). 1 on success;
// -1 when not recording, or when the write failed (handled as for a value).
int RecordLinkGap(Platform& platform, const BrokenDownTime& lost, const BrokenDownTime& back);

// A measurement run starts while recording: the first run goes under the
// header written when the file was opened; every later run into the same
// file gets a header of its own first (with the limits it measures with).
// 1 on success or when not recording; -1 when the write failed (handled as
// for a value).
int BeginRecordedRun(Platform& platform, const LimitSettings& limits);

// Closes the record file and ends recording (nothing when not recording).
// While the link is lost the outage is marked first, from the loss to now
// (RecordLinkGap's line): a recording never ends with an unmarked gap. A
// failed write of that line is handled as for a value.
void StopRecording();

}  // namespace dlv
