// The data logger: 32 blocks with name, size, filter and records; block
// selection, statistics, single records and the chunk queries "DV?" (seven
// records with date and time) and "DA?" (twenty values).
//
// A record past the block's count is answered as "EMPTY" with a zero date
// and time, in the same layout as a stored record, so that a chunk keeps its
// fixed shape.

#include <cmath>

#include "command_table.h"

namespace metersim {

namespace {

// The highest record number a record or chunk query accepts as its starting record; records past a
// block's count are still answered, as EMPTY.
constexpr int RECORD_MAX = 20000;

// No bounds check here; every handler in this file passes a block number already checked by
// blockParam.
LoggerBlock& blockOf(Engine& e, int b) {
    return e.blocks[static_cast<std::size_t>(b)];
}

int blockParam(const Call& c, std::size_t i, int& b) {
    return intParam(c, i, 0, BLOCK_COUNT - 1, b);
}

// Days since 1970-01-01 to year, month, day (proleptic Gregorian).
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // Shifts the origin so the year starts on 1 March, putting the leap day at its end; e.g. z = 0
    // gives era 4, doe 135080, yoe 369, doy 306, mp 10, so 1970-01-01.
    z += 719468;
    // Eras are 400-year cycles of 146097 days; subtracting 146096 first makes the division floor
    // for negative z.
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // The year within the era (0..399), with the leap days of the 4, 100 and 400 year rules taken
    // out before dividing by 365.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month counted from March (0), using 153 days per five months.
    std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // January and February are mp 10 and 11, so they belong to the next calendar year, hence the
    // +1 on the year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Writes only the last two decimal digits, zero-padded; y / 100 and y % 100 together give four
// digits, e.g. 2024 gives "20" then "24".
void appendTwo(std::string& out, int v) {
    out += static_cast<char>('0' + (v / 10) % 10);
    out += static_cast<char>('0' + v % 10);
}

// "dd,mm,yy" or "dd,mm,yyyy", then "," and "hh,mm,ss,cc".
void appendDateTime(std::string& out, std::int64_t wallMs, bool longYear, bool empty) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, cc = 0;
    if (!empty) {
        // Floor division keeps msOfDay in 0..86399999 for negative times too; e.g. -1 ms gives day
        // -1 and 23,59,59,99.
        std::int64_t days = wallMs >= 0 ? wallMs / 86400000 : (wallMs - 86399999) / 86400000;
        std::int64_t msOfDay = wallMs - days * 86400000;
        civilFromDays(days, y, mo, d);
        h = static_cast<int>(msOfDay / 3600000);
        mi = static_cast<int>(msOfDay / 60000 % 60);
        sec = static_cast<int>(msOfDay / 1000 % 60);
        // Hundredths, truncated: 999 ms gives 99.
        cc = static_cast<int>(msOfDay % 1000 / 10);
    }
    appendTwo(out, d);
    out += ',';
    appendTwo(out, mo);
    out += ',';
    // Extended firmware writes the century as well (dd,mm,yyyy); older firmware writes yy only.
    if (longYear) appendTwo(out, y / 100);
    appendTwo(out, y % 100);
    out += ',';
    appendTwo(out, h);
    out += ',';
    appendTwo(out, mi);
    out += ',';
    appendTwo(out, sec);
    out += ',';
    appendTwo(out, cc);
}

void appendRecord(Engine& e, std::string& out, const LoggerBlock& b, int r, bool withTime) {
    // r counts from 1; any r above the number of records held gives the EMPTY layout with a zero
    // date and time.
    bool empty = r > static_cast<int>(b.records.size());
    const LogRecord* rec = empty ? nullptr : &b.records[static_cast<std::size_t>(r - 1)];
    out += empty ? std::string("EMPTY") : rec->text;
    if (withTime) {
        out += ',';
        appendDateTime(out, empty ? 0 : rec->wallMs, e.opt.firmware == Firmware::Extended, empty);
    }
}

int sizeSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 2));
    int b = 0;
    int size = 0;
    SIM_CHECK(blockParam(c, 0, b));
    SIM_CHECK(intParam(c, 1, 0, BLOCK_SIZE_MAX, size));
    LoggerBlock& blk = blockOf(e, b);
    // No room beyond the total memory, and no shrinking below the records held.
    if (e.usedMemory() - blk.size + size > e.totalMemory()) return ERR_OUT_OF_RANGE;
    if (size < static_cast<int>(blk.records.size())) return ERR_OUT_OF_RANGE;
    blk.size = size;
    return 0;
}
// With a block: its size. Without: the total logger memory (extended
// firmware only).
int sizeGet(Engine& e, Call& c) {
    // The total-memory form takes no parameter; older firmware rejects it as an unknown header.
    if (c.params.empty()) {
        if (e.opt.firmware == Firmware::Older) return ERR_UNDEFINED_HEADER;
        c.answer(std::to_string(e.totalMemory()));
        return 0;
    }
    SIM_CHECK(paramCount(c, 1));
    int b = 0;
    SIM_CHECK(blockParam(c, 0, b));
    c.answer(std::to_string(blockOf(e, b).size));
    return 0;
}
int clearBlock(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int b = 0;
    SIM_CHECK(blockParam(c, 0, b));
    LoggerBlock& blk = blockOf(e, b);
    // Releases the storage and resets the filter state kept with the block; the block's size and
    // name stay.
    blk.records.clear();
    blk.records.shrink_to_fit();
    blk.xvalCounter = 0;
    blk.lastValid = std::numeric_limits<double>::quiet_NaN();
    return 0;
}
int selectName(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    std::string name;
    SIM_CHECK(nameParam(c, 0, name));
    // Names match case-insensitively; with duplicate names the lowest-numbered block wins, and no
    // match is an illegal value.
    std::string wanted = upper(name);
    for (int b = 0; b < BLOCK_COUNT; ++b) {
        if (upper(blockOf(e, b).name) == wanted) {
            e.s.selBlock = b;
            return 0;
        }
    }
    return ERR_ILLEGAL_VALUE;
}
int countGet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int b = 0;
    SIM_CHECK(blockParam(c, 0, b));
    c.answer(std::to_string(blockOf(e, b).records.size()));
    return 0;
}

int blockAndRecord(const Call& c, int& b, int& r) {
    SIM_CHECK(paramCount(c, 2));
    SIM_CHECK(blockParam(c, 0, b));
    return intParam(c, 1, 1, RECORD_MAX, r);
}
// The records from the one the command names on, `count` of them.
int chunk(Engine& e, Call& c, int count, bool withTime) {
    int b = 0, r = 0;
    SIM_CHECK(blockAndRecord(c, b, r));
    const LoggerBlock& blk = blockOf(e, b);
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * (withTime ? 36 : 12));
    // Always exactly count records; e.g. "DA?" from record 15 of a block holding 20 gives records
    // 15..20 and then 14 EMPTY entries.
    for (int i = 0; i < count; ++i) {
        if (i) out += ',';
        appendRecord(e, out, blk, r + i, withTime);
    }
    c.answer(out);
    return 0;
}
int recordAll(Engine& e, Call& c) {
    return chunk(e, c, 1, true);
}
int recordValue(Engine& e, Call& c) {
    return chunk(e, c, 1, false);
}
int chunkDv(Engine& e, Call& c) {
    return chunk(e, c, 7, true);
}
int chunkDa(Engine& e, Call& c) {
    return chunk(e, c, 20, false);
}

// Statistics over the valid values of a block.
int statistic(Engine& e, Call& c, int which) {
    SIM_CHECK(paramCount(c, 1));
    int b = 0;
    SIM_CHECK(blockParam(c, 0, b));
    const LoggerBlock& blk = blockOf(e, b);
    // No records answers "BLOCK EMPTY"; records that are all non-finite answer ">>>" further down.
    if (blk.records.empty()) {
        c.answer("BLOCK EMPTY");
        return 0;
    }
    long n = 0;
    double mn = 0.0, mx = 0.0, sum = 0.0;
    for (const LogRecord& r : blk.records) {
        if (!std::isfinite(r.ohms)) continue;
        if (n == 0 || r.ohms < mn) mn = r.ohms;
        if (n == 0 || r.ohms > mx) mx = r.ohms;
        sum += r.ohms;
        ++n;
    }
    if (n == 0) {
        c.answer(">>>");
        return 0;
    }
    double mean = sum / static_cast<double>(n);
    double value = which == 0 ? mn : which == 1 ? mx : mean;
    // Sample standard deviation (divisor n - 1) over the finite values only; e.g. 1 and 3 give
    // mean 2 and sqrt(2); a single valid value gives 0.
    if (which == 3) {
        double sq = 0.0;
        for (const LogRecord& r : blk.records) {
            if (std::isfinite(r.ohms)) sq += (r.ohms - mean) * (r.ohms - mean);
        }
        value = n > 1 ? std::sqrt(sq / static_cast<double>(n - 1)) : 0.0;
    }
    c.answer(formatOhms(value));
    return 0;
}
int statMin(Engine& e, Call& c) {
    return statistic(e, c, 0);
}
int statMax(Engine& e, Call& c) {
    return statistic(e, c, 1);
}
int statAver(Engine& e, Call& c) {
    return statistic(e, c, 2);
}
int statDev(Engine& e, Call& c) {
    return statistic(e, c, 3);
}

// A new filter or interval starts counting afresh.
void restartCount(Engine& e, int b) {
    blockOf(e, b).xvalCounter = 0;
}

}  // namespace

// Appends to the shared lists, keeping the rows other command files added; rows marked
// Index::Block act on the block the command names.
void addLoggerCommands(CommandList& l) {
    using namespace rows;
    // clang-format off
    l.properties.insert(l.properties.end(), {
        flag("DATa:STATe", FIELD(s.loggerOn)),
        name("DATa:STATe:DEFine", BLOCK_FIELD(name)).of(Index::Block).setOnly(),
        name("DATa:STATe:NAME", BLOCK_FIELD(name)).of(Index::Block).queryOnly(),
        keyword("DATa:FILTer", BLOCK_FIELD(filter),
                {"ALL", "NOFail", "FAIL", "XVAL", "YTIMe", "DELTa"},
                {"ALL", "NOF", "FAIL", "XVAL", "YTIM", "DELT"}).of(Index::Block).then(restartCount),
        integer("DATa:FILTer:XVAL", BLOCK_FIELD(xval), 2, 9999).of(Index::Block).then(restartCount),
        interval("DATa:FILTer:YTIMe", BLOCK_FIELD(ytime)).of(Index::Block),
        real("DATa:FILTer:DELTa", BLOCK_FIELD(delta), {0.00001, 200000.0}, 6).of(Index::Block),
        integer("DATa:SELect:BLOCk", FIELD(s.selBlock), 0, BLOCK_COUNT - 1),
    });
    l.handlers.insert(l.handlers.end(), {
        {"DATa:SIZE", sizeSet},
        {"DATa:SIZE?", sizeGet},
        {"DATa:CLEar", clearBlock},
        {"DATa:SELect:NAME", selectName},
        {"DATa:COUNt?", countGet},
        {"DATa:DATA:ALL?", recordAll},
        {"DATa:DATA:FRESistance?", recordValue},
        {"DATa:MINimum?", statMin},
        {"DATa:MAXimum?", statMax},
        {"DATa:AVERage?", statAver},
        {"DATa:DEViation?", statDev},
        {"DV?", chunkDv},
        {"DA?", chunkDa},
    });
    // clang-format on
}

}  // namespace metersim
