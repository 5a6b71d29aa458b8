#include "logger/readout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "config/value_text.h"
#include "hv7418/limits_logger.h"
#include "hv7418/measure_status.h"
#include "hv7418/ranges.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/textnum.h"
#include "hv7418/value_shape.h"
#include "platform/platform.h"

namespace dlv {

namespace {

constexpr std::size_t TIME_WIDTH = 11;  // hh,mm,ss,cc

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Two-digit fields separated by sep ("dd,mm,yy", "hh:mm:ss:cc"); the last
// field may have lastWidth digits.
bool IsFieldText(std::string_view text, int fields, std::size_t lastWidth, char sep) {
    std::size_t pos = 0;
    for (int f = 0; f < fields; ++f) {
        const std::size_t width = f + 1 == fields ? lastWidth : 2;
        if (f > 0) {
            if (pos >= text.size() || text[pos] != sep) return false;
            ++pos;
        }
        for (std::size_t i = 0; i < width; ++i, ++pos) {
            if (pos >= text.size() || !IsDigit(text[pos])) return false;
        }
    }
    return pos == text.size();
}

bool IsDateText(std::string_view text, char sep) {
    return IsFieldText(text, 3, 2, sep) || IsFieldText(text, 3, 4, sep);
}

std::string Replaced(std::string_view text, char a, char b) {
    std::string out(text);
    std::replace(out.begin(), out.end(), a, b);
    return out;
}

// A value text that its field holds as empty (it begins with a zero byte)
// is no value, like an empty one.
bool IsValueText(std::string_view value) {
    return !value.empty() && value[0] != '\0';
}

// The shape of a value text and the decimals of the range that holds it
// are the driver's (hv7418/value_shape.h), which the live fetch judges by too.
using ValueShape = hv7418::MeterValueShape;

ValueShape ShapeOf(std::string_view text) {
    return hv7418::Meter_ValueShapeOf(text);
}

int AutoRangeDecimals(std::string_view text) {
    return hv7418::Meter_NaturalDecimals(text);
}

// One of the units the ranges write their values in (hv7418/ranges.h).
bool IsOhmUnit(std::string_view unit) {
    for (const hv7418::MeterRange& r : hv7418::Meter_Ranges())
        if (unit == r.unit) return true;
    return false;
}

// A number without its point or with another unit, or a text too long for
// its field, cannot be a value the meter wrote; a text that is no number ("EMPTY", ">>>", "PASS")
// can, but it holds no digit (junk before a number would otherwise be read as one). The longest
// value text kept whole: its field holds 33 characters, and the rewrite as number, blank, unit adds
// the blank. The statistics' fields hold 29.
constexpr std::size_t VALUE_TEXT_MAX = 32;
constexpr std::size_t STATISTIC_TEXT_MAX = 28;

bool IsWellFormedValue(std::string_view value, std::size_t maxLength = VALUE_TEXT_MAX) {
    if (value.size() > maxLength) return false;
    const ValueShape shape = ShapeOf(value);
    if (!shape.number) return value.find_first_of("0123456789") == std::string_view::npos;
    return shape.decimals >= 1 && IsOhmUnit(shape.unit);
}

// A statistics reply the meter can send: "BLOCK EMPTY", ">>>" (no valid
// value), or a value with its point and unit. An empty or cut reply is none.
bool IsStatisticText(std::string_view text) {
    return IsValueText(text) && IsWellFormedValue(text, STATISTIC_TEXT_MAX);
}

// Every number of the chunk has its point and one of the meter's units. A
// chunk with one that has not is no text the meter wrote, however often it
// arrives so.
bool WellFormed(const ReadoutRecord* records, int count) {
    for (int i = 0; i < count; ++i)
        if (!IsWellFormedValue(records[i].value.view())) return false;
    return true;
}

// RS-232 replies carry no check: a byte lost inside a value text leaves a
// well-framed reply with another number ("1.2256OHM" arriving as "1.256OHM"
// or "12256OHM"). A value the meter wrote has a point, one of its units, and
// the decimals of its range: the ones its size gives when the meter picks
// the range itself, or, in a range set by hand that is larger, the ones the
// other values of that size in the chunk share. A chunk with a value that
// fits neither is suspect (one value alone in a larger range set by hand is
// suspect too; reading it again settles it).
bool ShapesAgree(const ReadoutRecord* records, int count) {
    auto offRange = [](std::string_view text, const ValueShape& shape) {
        const int natural = AutoRangeDecimals(text);
        return shape.decimals != natural && shape.decimals != natural + 1;
    };
    for (int i = 0; i < count; ++i) {
        const std::string_view text = records[i].value.view();
        const ValueShape shape = ShapeOf(text);
        if (!shape.number) continue;
        if (!offRange(text, shape)) continue;
        bool shared = false;
        for (int j = 0; j < count && !shared; ++j) {
            const std::string_view other = records[j].value.view();
            const ValueShape s = ShapeOf(other);
            shared = j != i && s.number && s.unit == shape.unit && s.decimals == shape.decimals &&
                     offRange(other, s);
        }
        if (!shared) return false;
    }
    return true;
}

void MarkRead(ReadoutRecord& record, std::string_view value) {
    record.value = value;
    record.read = true;
}

// The retry rule of the read-out: a query refused with NAK, answered with a
// framing error (a wrong byte for the acknowledge, a reply without its end,
// a chunk whose layout is broken), left unanswered within the timeout or
// whose write failed is sent once more (Meter_IsWorthRetrying). Reading
// records has no side effect on the meter, so the repeated query gets the
// same records. `attempt` sends the query, takes what it can and returns its
// status; the status of the last sending is returned.
template <typename Attempt>
hv7418::MeterStatus ReadWithRetry(Attempt attempt) {
    const hv7418::MeterStatus status = attempt();
    return hv7418::Meter_IsWorthRetrying(status) ? attempt() : status;
}

}  // namespace

std::vector<ReadoutQuery> PlanReadout(int from, int to, bool valuesOnly) {
    using Kind = ReadoutQuery::Kind;
    std::vector<ReadoutQuery> plan;
    if (from > to) return plan;
    const int n = to - from + 1;
    const int chunk = valuesOnly ? VALUE_CHUNK : DATED_CHUNK;
    const int chunks = n / chunk;
    plan.reserve(static_cast<std::size_t>(chunks + n % chunk));
    int r = from;
    for (int c = 0; c < chunks; ++c, r += chunk) {
        plan.push_back({valuesOnly ? Kind::ValueChunk : Kind::DatedChunk, r, chunk});
    }
    for (; r <= to; ++r) plan.push_back({valuesOnly ? Kind::ValueRecord : Kind::DatedRecord, r, 1});
    return plan;
}

double EstimateReadoutSeconds(const ReadoutSelection& selection, int count, double queryTime) {
    // Not plus one: the estimate counts the distance between the two numbers.
    const int values = selection.allValues != 0 ? count : selection.toMemory - selection.fromMemory;
    const int chunk = selection.valuesOnly != 0 ? VALUE_CHUNK : DATED_CHUNK;
    const int chunks = std::max(0, values / chunk);
    const double factor = selection.allValues != 0 ? 0.7 : 1.0;
    return chunks * 120 * queryTime * factor;
}

int ParseDatedChunk(std::string_view reply, bool extendedFirmware, ReadoutRecord* records,
                    int count) {
    const std::size_t dateWidth = extendedFirmware ? 10 : 8;
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (pos >= reply.size() || reply[pos] != ',') return i;
            ++pos;
        }
        const std::size_t comma = reply.find(',', pos);
        if (comma == std::string_view::npos || !IsValueText(reply.substr(pos, comma - pos)))
            return i;
        const std::string_view value = reply.substr(pos, comma - pos);
        pos = comma + 1;
        if (reply.size() - pos < dateWidth + 1 + TIME_WIDTH) return i;
        const std::string_view date = reply.substr(pos, dateWidth);
        const std::string_view time = reply.substr(pos + dateWidth + 1, TIME_WIDTH);
        if (reply[pos + dateWidth] != ',' || !IsFieldText(date, 3, dateWidth - 6, ',') ||
            !IsFieldText(time, 4, 2, ',')) {
            return i;
        }
        pos += dateWidth + 1 + TIME_WIDTH;
        records[i].date = Replaced(date, ',', '.');
        records[i].time = Replaced(time, ',', ':');
        MarkRead(records[i], value);
    }
    return count;
}

int ParseValueChunk(std::string_view reply, ReadoutRecord* records, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t comma = reply.find(',', pos);
        const bool last = i + 1 == count;
        if (comma == std::string_view::npos && !last) return i;  // cut short
        const std::size_t end = comma == std::string_view::npos ? reply.size() : comma;
        if (!IsValueText(reply.substr(pos, end - pos))) return i;
        MarkRead(records[i], reply.substr(pos, end - pos));
        pos = end + 1;
    }
    return count;
}

void WidenYear(FixedText<11>& date) {
    const std::string_view text = date.view();
    if (!IsFieldText(text, 3, 2, '.')) return;
    std::string wide(text.substr(0, 6));
    wide += text[6] == '9' ? "19" : "20";
    wide += text.substr(6);
    date = wide;
}

std::string UnreadValuesText(int unread, int total) {
    return hv7418::textnum::format("%d of %d values could not be read.", unread, total);
}

std::string StoppedReadoutText(int stoppedAt, int unread, int total) {
    return hv7418::textnum::format(
               "The meter stopped answering: %d queries in a row went unanswered, and the read-out "
               "stopped before memory number %d.\n\n",
               READOUT_UNANSWERED_TO_STOP, stoppedAt) +
           UnreadValuesText(unread, total);
}

std::string CancelledReadoutText(int read, int total) {
    return hv7418::textnum::format(
        "The read-out was cancelled.\n\n%d of %d values were read; the data are incomplete.", read,
        total);
}

ReadoutOutcome RunReadout(TransferContext& context, const ReadoutRequest& request,
                          ReadoutBuffer& buffer, const std::function<void(int)>& progress) {
    using Kind = ReadoutQuery::Kind;
    Platform& platform = context.platform;
    ReadoutOutcome outcome;
    buffer.release();
    if (request.from < 1 || request.to > MEMORY_NUMBER_MAX || request.from > request.to) {
        outcome.result = ReadoutOutcome::Result::BadRange;
        return outcome;
    }
    const int n = request.to - request.from + 1;
    outcome.total = n;
    try {
        buffer.records.assign(static_cast<std::size_t>(n), ReadoutRecord{});
        buffer.plotValues.assign(static_cast<std::size_t>(n),
                                 std::numeric_limits<float>::quiet_NaN());
    } catch (const std::bad_alloc&) {
        buffer.release();
        platform.message(TITLE_ERROR, TEXT_NO_MEMORY);
        outcome.result = ReadoutOutcome::Result::NoMemory;
        return outcome;
    }
    buffer.block = request.block;
    buffer.fromMemory = request.from;
    buffer.toMemory = request.to;
    buffer.valuesOnly = request.valuesOnly;
    buffer.withStatistics = request.statistics;
    buffer.allocated = true;

    const std::vector<ReadoutQuery> plan =
        PlanReadout(request.from, request.to, request.valuesOnly);
    platform.setBusyCursor(true);
    platform.progressShow(LABEL_READOUT, static_cast<int>(plan.size()));
    platform.redraw();

    // The statistics follow the retry rule of the chunks. Four replies that
    // do not all read leave no statistics: blank ones would pass for the
    // block's.
    std::string stat[4];
    if (request.statistics) {
        ReadWithRetry([&] {
            for (std::string& text : stat) text.clear();
            const hv7418::MeterStatus status = hv7418::Meter_GetLoggerStatistics(
                context.handle, request.block, stat[0], stat[1], stat[2], stat[3]);
            if (status != hv7418::METER_SUCCESS) return status;
            for (const std::string& text : stat)
                if (!IsStatisticText(text)) return hv7418::METER_ERR_REPLY_FRAMING;
            outcome.statisticsRead = true;
            return hv7418::METER_SUCCESS;
        });
        if (!outcome.statisticsRead) buffer.withStatistics = false;
    }
    platform.pause(STEP_PAUSE);

    const bool extended = context.config.identity.extendedFirmware != 0;
    bool cancelled = false;
    int unansweredInRow = 0;
    hv7418::MeterStatus lastFailure = hv7418::METER_SUCCESS;
    std::string reply;
    for (const ReadoutQuery& query : plan) {
        if (platform.progressCancelRequested()) {
            cancelled = true;
            break;
        }
        ReadoutRecord* records =
            &buffer.records[static_cast<std::size_t>(query.first - request.from)];
        // One reading of a chunk. A chunk with a value the meter cannot
        // have written (no point, another unit) is a framing error; one
        // whose value shapes disagree is read at once a second time: the
        // same text again is what the meter holds (a range change inside
        // the chunk) and is taken, as is a second text whose shapes agree;
        // anything else is a framing error.
        auto readChunk = [&](auto parse) {
            auto clear = [&] {
                for (int i = 0; i < query.count; ++i) records[i] = ReadoutRecord{};
            };
            std::string suspect;
            for (int reading = 0; reading < 2; ++reading) {
                clear();  // nothing of an earlier reading stays
                reply.clear();
                const hv7418::MeterStatus status =
                    hv7418::Meter_ReadLoggerChunk(context.handle, request.block, query.first,
                                                  query.kind == Kind::DatedChunk ? 1 : 0, reply);
                if (status != hv7418::METER_SUCCESS) return status;
                // A cut chunk keeps the records it holds complete, when they
                // pass the same checks as a whole one.
                const int parsed = parse();
                if (!WellFormed(records, parsed) ||
                    (parsed != query.count && !ShapesAgree(records, parsed))) {
                    clear();
                    return hv7418::METER_ERR_REPLY_FRAMING;
                }
                if (parsed != query.count) return hv7418::METER_ERR_REPLY_FRAMING;
                if (ShapesAgree(records, query.count) || (reading > 0 && reply == suspect))
                    return hv7418::METER_SUCCESS;
                suspect = reply;
            }
            clear();
            return hv7418::METER_ERR_REPLY_FRAMING;
        };
        hv7418::MeterStatus last = hv7418::METER_SUCCESS;
        // A read-out that may outlast a failure of the link asks the same
        // query again once the meter answers again.
        do {
            switch (query.kind) {
                case Kind::DatedChunk:
                    last = ReadWithRetry([&] {
                        return readChunk(
                            [&] { return ParseDatedChunk(reply, extended, records, query.count); });
                    });
                    break;
                case Kind::ValueChunk:
                    last = ReadWithRetry([&] {
                        return readChunk(
                            [&] { return ParseValueChunk(reply, records, query.count); });
                    });
                    break;
                case Kind::DatedRecord:
                    last = ReadWithRetry([&] {
                        std::string value, date, time;
                        const hv7418::MeterStatus status = hv7418::Meter_ReadLoggerRecord(
                            context.handle, request.block, query.first, value, date, time);
                        if (status != hv7418::METER_SUCCESS) return status;
                        if (!IsValueText(value) || !IsWellFormedValue(value) ||
                            !IsDateText(date, '.') || !IsFieldText(time, 4, 2, ':'))
                            return hv7418::METER_ERR_REPLY_FRAMING;
                        records->date = date;
                        records->time = time;
                        MarkRead(*records, value);
                        return hv7418::METER_SUCCESS;
                    });
                    break;
                case Kind::ValueRecord:
                    last = ReadWithRetry([&] {
                        reply.clear();
                        const hv7418::MeterStatus status = hv7418::Meter_ReadLoggerValue(
                            context.handle, request.block, query.first, reply);
                        if (status != hv7418::METER_SUCCESS) return status;
                        if (!IsValueText(reply) || !IsWellFormedValue(reply))
                            return hv7418::METER_ERR_REPLY_FRAMING;
                        MarkRead(*records, reply);
                        return hv7418::METER_SUCCESS;
                    });
                    break;
            }
        } while (hv7418::Meter_IsLinkFailure(last) && context.waitForLink &&
                 context.waitForLink(context, last));
        platform.progressAdvance();
        if (progress) progress(query.first + query.count);
        unansweredInRow = hv7418::Meter_IsLinkFailure(last) ? unansweredInRow + 1 : 0;
        if (unansweredInRow > 0) lastFailure = last;
        if (unansweredInRow >= READOUT_UNANSWERED_TO_STOP) {
            outcome.stoppedAt = query.first + query.count;
            NoteLinkFailure(context, last);
            break;
        }
        platform.pause(LOOP_PAUSE);
    }
    // A read-out whose last queries went unanswered ended on a lost link,
    // however few of them there were.
    if (unansweredInRow > 0 && outcome.stoppedAt == 0) NoteLinkFailure(context, lastFailure);
    platform.progressHide();

    if (outcome.statisticsRead) {
        BlockStatistics& s = buffer.statistics;
        s.minimumOhms = ValueTextToOhms(stat[0]);
        s.maximumOhms = ValueTextToOhms(stat[1]);
        s.averageOhms = ValueTextToOhms(stat[2]);
        ValueTextToOhms(stat[3]);
        s.minimum = stat[0];
        s.maximum = stat[1];
        s.average = stat[2];
        s.deviation = stat[3];
        LoggerSettings& logger = context.config.logger;
        logger.statMinimum = stat[0];
        logger.statMaximum = stat[1];
        logger.statAverage = stat[2];
        logger.statDeviation = stat[3];
    }
    for (std::size_t i = 0; i < buffer.records.size(); ++i) {
        ReadoutRecord& record = buffer.records[i];
        if (!record.read) continue;
        buffer.plotValues[i] = static_cast<float>(ValueTextToOhms(record.value));
        if (!request.valuesOnly && !extended) WidenYear(record.date);
    }
    platform.setBusyCursor(false);

    outcome.unread = buffer.unreadCount();
    if (cancelled) {
        buffer.partial = true;
        outcome.result = ReadoutOutcome::Result::Cancelled;
        platform.message(TITLE_MESSAGE, CancelledReadoutText(n - outcome.unread, n));
    } else if (outcome.stoppedAt > 0) {
        platform.message(TITLE_ERROR, StoppedReadoutText(outcome.stoppedAt, outcome.unread, n));
    } else if (outcome.unread > 0) {
        platform.message(TITLE_ERROR, UnreadValuesText(outcome.unread, n));
    }
    if (request.statistics && !outcome.statisticsRead)
        platform.message(TITLE_ERROR, TEXT_STATISTICS_UNREAD);
    return outcome;
}

}  // namespace dlv
