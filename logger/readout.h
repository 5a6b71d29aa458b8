#pragma once
// The data-logger read-out: a range of memory numbers of one block is read
// into the ReadoutBuffer in chunks (seven records with date and time per
// "DV?", twenty values per "DA?"), the rest that does not fill a chunk one
// record per query. Dates and times arrive with commas inside and are taken
// by their fixed widths; older firmware sends a two-digit year, which is
// widened. The panel and dlv7418-cli run the same read-out.
//
// A query that fails leaves its records empty and unread; a short or
// malformed chunk reply gives the records it holds complete, the rest count
// as not read. The read-out always runs to the end of the range unless the
// user cancels it between two queries; at its end it says how many values
// could not be read.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/device_config.h"
#include "config/readout_buffer.h"
#include "config/transfer.h"
#include "hv7418/settings.h"

namespace dlv {

inline constexpr int DATED_CHUNK = 7;   // records with date and time per "DV?"
inline constexpr int VALUE_CHUNK = 20;  // values per "DA?"
// The highest memory number of a block: the settings table's.
inline const int MEMORY_NUMBER_MAX =
    static_cast<int>(hv7418::Meter_Setting(hv7418::Setting::RecordNumber).highest);

inline constexpr const char* TEXT_RANGE_INADMISSIBLE =
    "The selected memory no. is inadmissible\n'from' must be smaller than 'to'";
inline constexpr const char* TEXT_NO_MEMORY = "Can not allocate memory";
inline constexpr const char* TEXT_STATISTICS_UNREAD =
    "The block statistics could not be read; they are left out.";
inline constexpr const char* LABEL_READOUT = "Read out the data logger";

// One query of a read-out and the records its reply fills.
struct ReadoutQuery {
    enum class Kind {
        DatedChunk,   // Meter_ReadLoggerChunk dated: seven records with date and time
        ValueChunk,   // Meter_ReadLoggerChunk values only: twenty values
        DatedRecord,  // Meter_ReadLoggerRecord: one record with date and time
        ValueRecord,  // Meter_ReadLoggerValue: one value
    };
    Kind kind;
    int first;  // memory number of the first record
    int count;  // records the reply fills

    bool operator==(const ReadoutQuery&) const = default;
};

// The queries that read from..to (from <= to), in order.
std::vector<ReadoutQuery> PlanReadout(int from, int to, bool valuesOnly);

// The estimated read-out time in seconds: the chunks of the range (or of the
// whole block with all-values, which is cheaper per chunk) times 120 query
// times. queryTime is 0 until a full read of the device state measured it.
double EstimateReadoutSeconds(const ReadoutSelection& selection, int count, double queryTime);

// The records of a "DV?" reply into records[0..count): value up to the next
// ",", the date in exactly 8 (dd,mm,yy) or, with extended firmware, 10
// (dd,mm,yyyy) characters, the time in exactly 11 (hh,mm,ss,cc); commas of
// the date become ".", those of the time ":". Each complete record is marked
// read; the parse stops at the first record that is missing or malformed and
// never reads past the reply. Returns the number of complete records.
int ParseDatedChunk(std::string_view reply, bool extendedFirmware, ReadoutRecord* records,
                    int count);
// The values of a "DA?" reply. A value counts when a "," follows it, or when
// it is the last one wanted and ends the reply (a cut reply's last value is
// incomplete). Returns the number of values taken.
int ParseValueChunk(std::string_view reply, ReadoutRecord* records, int count);
// "dd.mm.yy" becomes "dd.mm.19yy" when the year begins with 9, else
// "dd.mm.20yy"; any other text is left as it is.
void WidenYear(FixedText<11>& date);

struct ReadoutRequest {
    int block = 0;
    int from = 1;
    int to = 1;
    bool valuesOnly = false;
    bool statistics = false;
};

struct ReadoutOutcome {
    enum class Result {
        Done,       // the range was read (unread counts the values that failed)
        Cancelled,  // stopped by the user; the buffer holds what came, marked partial
        NoMemory,   // the buffer could not be allocated; nothing was sent
        BadRange,   // from/to outside 1..20000 or from > to; nothing was sent
    };
    Result result = Result::Done;
    int unread = 0;  // records of the range without a value
    int total = 0;   // records of the range
    // Asked-for statistics that came whole (after one retry); without them
    // the buffer holds no statistics (withStatistics is false).
    bool statisticsRead = false;
    // A meter that stopped answering (READOUT_UNANSWERED_TO_STOP queries in a
    // row, each after its retry, met a link failure) ends the read-out: the
    // first memory number not asked for, 0 when the range was gone through.
    // The context's transportFailure then holds the last failure, for the
    // caller to mark the link lost.
    int stoppedAt = 0;
};

// Queries in a row that meet a link failure before a read-out stops: a cable
// pulled for good would otherwise cost every remaining query its timeout.
inline constexpr int READOUT_UNANSWERED_TO_STOP = 3;

// Reads the range into the buffer (released first): busy cursor, the
// progress panel (one step per query, cancel between queries), the block
// statistics first when asked for (also into the model's statistic texts),
// then the chunks and single queries with their pauses. Values are rewritten
// by ValueTextToOhms, their ohms become the plot values (NaN for a record
// not read). progress, when given, hears the next memory number after each
// query. Ends with a message when values could not be read (and where a
// meter that stopped answering ended the read-out), the statistics could not
// be read, or the user cancelled.
ReadoutOutcome RunReadout(TransferContext& context, const ReadoutRequest& request,
                          ReadoutBuffer& buffer,
                          const std::function<void(int memory)>& progress = {});

// The closing messages.
std::string UnreadValuesText(int unread, int total);
// "The meter stopped answering: 3 queries in a row went unanswered, and the
// read-out stopped before memory number 76." and the unread values text.
std::string StoppedReadoutText(int stoppedAt, int unread, int total);
std::string CancelledReadoutText(int read, int total);

}  // namespace dlv
