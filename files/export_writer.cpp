/*
 * Builds the lines of the record file and of the data-logger export as strings and hands each
 * piece to WriteExportPiece. That function writes a piece whole or cuts it off again, and keeps
 * the reason for a failure per thread for LastExportWriteProblem. The helpers col, last and
 * labelled lay out the separators: with ";" a column gap is " ; " and a line closes with " ;".
 * WriteRecordHeader writes the head of a record file, WriteMeasuredValueLine and
 * WriteRecordGapLine its lines, and WriteDataLoggerExport writes a whole export by itself.
 */
#include "files/export_writer.h"

#include <QFileDevice>
#include <algorithm>

namespace dlv {

namespace {

constexpr const char* EOL = "\r\n";
constexpr const char* METER_LINE = "halvorn Delvametra Type 7418 : ";
constexpr std::size_t PART_WIDTH = 15;

// " sep " between two columns, as the layouts show.
std::string col(const ExportFormat& format) {
    return std::string(" ") + format.columnSeparator + " ";
}

// The column separator that closes a line (a blank before it).
std::string last(const ExportFormat& format) {
    return std::string(" ") + format.columnSeparator;
}

// "<title>: sep <value> sep" + CR LF.
std::string labelled(const std::string& title, const ExportFormat& format,
                     const std::string& value) {
    // The title runs straight into the separator: labelled("Remark : ", a ";" format, "test")
    // gives "Remark : ; test ;" followed by CR LF.
    return title + format.columnSeparator + " " + value + last(format) + EOL;
}

std::string dateLine(const ExportFormat& format, const BrokenDownTime& now) {
    return labelled(METER_LINE, format, DateStamp(now));
}

std::string remarkLines(const ExportFormat& format, const std::string& remark) {
    // The second EOL leaves an empty line after the remark.
    return labelled("Remark : ", format, remark) + EOL;
}

// A limit text without its relation sign, with the decimal separator.
std::string limitValue(const ExportFormat& format, const std::string& text) {
    std::string value = text;
    // Only a prefix at the very start is removed: "R>1.5" with decimal separator "," becomes
    // "1,5".
    if (value.rfind("R>", 0) == 0 || value.rfind("R<", 0) == 0) value.erase(0, 2);
    return WithDecimalSeparator(value, format);
}

// The first and second blank-separated words of a value text.
void numberAndUnit(const std::string& text, std::string& number, std::string& unit) {
    number.clear();
    unit.clear();
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return;
    // find returns npos when no blank follows, and min turns that into the text's end. "  12.5
    // Ohm  x" gives "12.5" and "Ohm"; words after the second are dropped.
    std::size_t end = std::min(text.find(' ', i), text.size());
    number = text.substr(i, end - i);
    i = text.find_first_not_of(' ', end);
    if (i == std::string::npos) return;
    end = std::min(text.find(' ', i), text.size());
    unit = text.substr(i, end - i);
}

}  // namespace

namespace {

std::string& lastProblem() {
    // One text per thread, overwritten by each failure and never cleared by a success.
    thread_local std::string problem;
    return problem;
}

}  // namespace

bool WriteExportPiece(QIODevice& out, const std::string& piece) {
    const auto size = static_cast<qint64>(piece.size());
    auto* file = qobject_cast<QFileDevice*>(&out);
    // The start position is kept only for a file device; any other device gets neither a flush nor
    // a cut.
    const qint64 before = file != nullptr ? file->pos() : 0;
    // A write the system takes in part is followed by one for the rest: it
    // goes through, or fails with the system's reason.
    qint64 done = 0;
    while (done < size) {
        const qint64 written = out.write(piece.data() + done, size - done);
        // A write that returns 0 ends the loop too; without that check the loop would spin without
        // progress.
        if (written <= 0) break;
        done += written;
    }
    if (done == size && (file == nullptr || file->flush())) return true;
    // Said before the cut below, which may leave its own error behind.
    const QString why = out.errorString();
    // Qt reports "Unknown error" when no error was set, so that text and an empty one both become
    // the plain fallback.
    lastProblem() = why.isEmpty() || why == QLatin1String("Unknown error")
                        ? std::string("the write failed")
                        : why.toLocal8Bit().toStdString();
    // A piece the system took only in part (a full disk, a file size limit)
    // is cut off again, so the file ends with the last whole piece.
    if (file != nullptr && file->resize(before)) file->seek(before);
    return false;
}

std::string LastExportWriteProblem() {
    return lastProblem().empty() ? std::string("the write failed") : lastProblem();
}

std::string WithDecimalSeparator(std::string number, const ExportFormat& format) {
    return ReplaceChar(number, '.', format.decimalSeparator);
}

bool WriteRecordHeader(QIODevice& out, const ExportFormat& format, const LimitSettings& limits,
                       const std::string& remark, const BrokenDownTime& now) {
    // The date line, the remark and the comparator block each form one piece and the heading
    // another, so a failure leaves the earlier pieces whole.
    if (!WriteExportPiece(out, dateLine(format, now))) return false;
    if (!WriteExportPiece(out, remarkLines(format, remark))) return false;
    if (limits.limitCheckOn != 0) {
        std::string comparator =
            labelled("Comparator Limits : ", format, std::to_string(limits.limitCount));
        auto limit = [&](const char* title, const auto& text) {
            comparator += labelled(title, format, limitValue(format, text.str()));
        };
        // A limit count of 2 writes only the lower and high limits; any other count writes all
        // four.
        if (limits.limitCount == 2) {
            limit("Comparator lower limit : ", limits.lowLimitText);
            limit("Comparator high limit : ", limits.highLimitText);
        } else {
            limit("Comparator under limit : ", limits.underLimitText);
            limit("Comparator lower limit : ", limits.lowLimitText);
            limit("Comparator high limit : ", limits.highLimitText);
            limit("Comparator over limit : ", limits.overLimitText);
        }
        if (!WriteExportPiece(out, comparator)) return false;
    }
    const std::string heading = "Time" + col(format) + "Value" + col(format) + "Unit" +
                                col(format) + "Comparisons State" + last(format) + EOL;
    return WriteExportPiece(out, heading);
}

int WriteMeasuredValueLine(QIODevice& out, const ExportFormat& format,
                           const std::string& displayText, const BrokenDownTime& now) {
    // number up to the first blank, unit from there up to the ",", state the rest
    std::string number = displayText;
    std::string unit;
    std::string state;
    // For "12.34 kOhm,PASS" the number is "12.34", the unit "kOhm" and the state "PASS". The unit
    // keeps any blanks before the comma, and a text without a blank is all number.
    const std::size_t blank = displayText.find(' ');
    if (blank != std::string::npos) {
        number = displayText.substr(0, blank);
        const std::string rest = displayText.substr(blank + 1);
        const std::size_t comma = rest.find(',');
        unit = rest.substr(0, comma);
        if (comma != std::string::npos) state = rest.substr(comma + 1);
    }
    number = WithDecimalSeparator(number.substr(0, PART_WIDTH), format);
    unit = unit.substr(0, PART_WIDTH);
    state = state.substr(0, PART_WIDTH);
    const std::string line = TimeStamp(now) + col(format) + number + col(format) + unit +
                             col(format) + state + last(format) + EOL;
    return WriteExportPiece(out, line) ? 1 : -1;
}

int WriteRecordGapLine(QIODevice& out, const ExportFormat& format, const BrokenDownTime& from,
                       const BrokenDownTime& to) {
    // Three column gaps and a closing separator give the four separators of a record line, so the
    // gap text stands in the time column and the other columns stay empty.
    const std::string line = "# link lost " + TimeStamp(from) + " - " + TimeStamp(to) +
                             col(format) + col(format) + col(format) + last(format) + EOL;
    return WriteExportPiece(out, line) ? 1 : -1;
}

bool WriteDataLoggerExport(QIODevice& out, const ExportFormat& format, const ReadoutBuffer& buffer,
                           const LoggerSettings& logger, const std::string& remark,
                           const BrokenDownTime& now) {
    // A block outside 0 to LOGGER_BLOCKS-1 is still written by its number but gets an empty name
    // instead of indexing blockName.
    const bool validBlock = buffer.block >= 0 && buffer.block < LOGGER_BLOCKS;
    const std::string blockName =
        validBlock ? logger.blockName[static_cast<std::size_t>(buffer.block)].str() : "";
    // The range counts both ends, so memories 1 to 1250 give 1250. An inverted range is clamped to
    // 0, and count never passes the number of records held.
    const long span = static_cast<long>(buffer.toMemory) - buffer.fromMemory + 1;
    const std::size_t count =
        std::min(buffer.records.size(), static_cast<std::size_t>(std::max(span, 0L)));
    std::size_t readCount = 0;
    for (std::size_t i = 0; i < count; ++i) readCount += buffer.records[i].read ? 1 : 0;
    std::string head =
        dateLine(format, now) +
        labelled("Datalogger: ", format, std::to_string(buffer.block) + ", " + blockName);
    // Values that could not be read are no data: the lines hold only those
    // read, and this line says how many of the range they are.
    if (readCount < count) {
        head += labelled("Values read: ", format,
                         std::to_string(readCount) + " of " + std::to_string(count));
    }
    if (!WriteExportPiece(out, head)) return false;

    if (buffer.withStatistics) {
        const BlockStatistics& s = buffer.statistics;
        const std::string sep(1, format.columnSeparator);
        auto stat = [&](const std::string& lead, const char* word, const auto& text) {
            // Only the first line carries "Statistic : "; the other three begin with the
            // separator, as in "; Maximum ; 2,5 ;".
            return lead + sep + " " + word + col(format) +
                   WithDecimalSeparator(text.str(), format) + last(format) + EOL;
        };
        const std::string statistics =
            stat("Statistic : ", "Minimum", s.minimum) + stat("", "Maximum", s.maximum) +
            stat("", "Average", s.average) + stat("", "Deviation", s.deviation);
        if (!WriteExportPiece(out, statistics)) return false;
    }
    if (!WriteExportPiece(out, remarkLines(format, remark))) return false;

    const bool withDateTime = !buffer.valuesOnly;
    std::string heading = "Count" + col(format) + "Value" + col(format) + "Unit" + last(format);
    if (withDateTime) heading += std::string(" ") + "Date" + col(format) + "Time" + last(format);
    if (!WriteExportPiece(out, heading + EOL)) return false;

    for (std::size_t i = 0; i < count; ++i) {
        const ReadoutRecord& record = buffer.records[i];
        if (!record.read) continue;
        std::string number;
        std::string unit;
        numberAndUnit(record.value.str(), number, unit);
        // The count column is fromMemory plus the record's index, so skipped unread records leave
        // gaps in the numbering rather than shifting it.
        std::string line = std::to_string(buffer.fromMemory + static_cast<int>(i)) + col(format) +
                           WithDecimalSeparator(number, format) + col(format) + unit;
        if (withDateTime) {
            line += col(format) + record.date.str() + col(format) + record.time.str() +
                    last(format) + EOL;
        } else {
            // Without date and time, a line closes with the separator and a blank before its CR
            // LF.
            line += last(format) + " " + EOL;
        }
        // Each value line is its own piece, so a failure keeps every earlier line.
        if (!WriteExportPiece(out, line)) return false;
    }
    return true;
}

}  // namespace dlv
