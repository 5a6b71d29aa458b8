#pragma once
// The two text files of the ASCII export: the measured-value record file (a
// header, then one line per measured value) and the data-logger export of a
// read-out buffer. Every line ends with CR LF on every platform. The decimal
// separator replaces the "." of numbers only: dates and times keep theirs.
// The column separator stands between the columns with a blank on each side.
//
// Each numbered piece of a layout is written with one write and handed to the
// operating system at once (a file device is flushed), so a process killed
// while writing leaves every earlier piece whole. Writing stops at the first
// piece that fails; the functions then return false. A file device then ends
// with the last whole piece: what the system took of the failed one is cut
// off again.

#include <QIODevice>
#include <string>

#include "config/device_config.h"
#include "config/readout_buffer.h"
#include "files/export_format.h"
#include "files/helpers.h"

namespace dlv {

// Writes one piece and hands it to the operating system; false when it was
// not written whole.
bool WriteExportPiece(QIODevice& out, const std::string& piece);
// Why the last piece that failed (on this thread) was not written, in the
// system's words ("No space left on device"); "the write failed" when the
// device did not say.
std::string LastExportWriteProblem();

// Every "." of the text becomes the decimal separator of the format.
std::string WithDecimalSeparator(std::string number, const ExportFormat& format);

// The record file header: the meter line with the date, the remark and an
// empty line, the comparator lines when limitCheckOn is set (the limit texts
// without their "R>"/"R<"), and the column heading.
bool WriteRecordHeader(QIODevice& out, const ExportFormat& format, const LimitSettings& limits,
                       const std::string& remark, const BrokenDownTime& now);

// One record line from the display text of a measured value ("number unit,state"):
// "hh:mm:ss sep number sep unit sep state sep". Each part is cut to 15
// characters; a part the text lacks is empty. Returns 1, or -1 when the write
// failed.
int WriteMeasuredValueLine(QIODevice& out, const ExportFormat& format,
                           const std::string& displayText, const BrokenDownTime& now);

// The line that marks a gap in the measured values (the link to the meter was
// lost from `from` to `to`), in the columns of a record line: the text
// "# link lost hh:mm:ss - hh:mm:ss" in the time column, the other three
// columns empty. Returns 1, or -1 when the write failed.
int WriteRecordGapLine(QIODevice& out, const ExportFormat& format, const BrokenDownTime& from,
                       const BrokenDownTime& to);

// The data-logger export of a read-out: the meter line, the block line
// ("number, name" of the buffer's block), the statistics when the read-out
// had them, the remark, then the heading and one line per memory number,
// with or without date and time as the read-out was made. Records that could
// not be read are left out, and a line after the block line ("Values read: ;
// 80 of 1250 ;") says how many of the range were read; a whole read-out has
// no such line.
bool WriteDataLoggerExport(QIODevice& out, const ExportFormat& format, const ReadoutBuffer& buffer,
                           const LoggerSettings& logger, const std::string& remark,
                           const BrokenDownTime& now);

}  // namespace dlv
