/*
 * A scripted GPIB device for the transfer tests, with its fixture. The constructor fills a reply
 * table keyed by the exact query text. write strips the line ending and records each line. It also
 * notes the numbers of *RCL and *SAV, then runs the test's onLine hook. A query found in the table
 * then queues its reply with CR LF appended. read passes that queued reply to takeGpibRead. It
 * returns false when nothing is queued or the meter is silent, and the driver treats that as a
 * timed-out read. The fixture puts a fresh meter on the in-process bus for each test.
 */
#include "table_meter.h"

#include "hv7418/transport/gpib.h"
#include "scripted_meter.h"

namespace dlvtest {

namespace {
// Decimal text of i, used to build the numbered query keys and their replies.
std::string N(int i) {
    return std::to_string(i);
}
}  // namespace

// Per-block replies depend on the index, so a reply that lands in the wrong slot shows up in a
// test: block 7 answers size 107 and XVAL 2 + 7 = 9.
TableMeter::TableMeter() {
    auto& a = answers;
    a["*IDN?"] = "TABLE,7418,0,02.10,1";
    a["DAT:SIZE?"] = "30000";
    for (int i = 0; i < 32; ++i) {
        a["DAT:SIZE? " + N(i)] = N(100 + i);
        a["DAT:STATE:NAME? " + N(i)] = "BLOCK" + N(i);
        a["DAT:FILT? " + N(i)] = "XVAL";
        a["DAT:FILT:XVAL? " + N(i)] = N(2 + i);
        a["DAT:FILT:YTIM? " + N(i)] = "01,02,03";
        a["DAT:FILT:DELT? " + N(i)] = "0.5";
    }
    // Store names run from 0 through 32 inclusive, 33 entries in all, so the last name query
    // "mem:stat:name? 32" also has an answer.
    for (int n = 0; n <= 32; ++n) a["mem:stat:name? " + N(n)] = "PROG" + N(n);
    a["DAT:SEL:BLOCK?"] = "3";
    a["DAT:STAT?"] = "1";
    a["CALC:LIM:STAT?"] = "1";
    a["CALC:LIM:REL?"] = "0";
    a["calc:lim:faul?"] = "NONE";
    a["CALC:LIM:COUN?"] = "2";
    a["CALC:LIM:LOW?"] = "60.000OHM";
    a["CALC:LIM:UPP?"] = "150.00OHM";
    a["CALC:LIM:GW1?"] = "10.000OHM";
    a["CALC:LIM:GW2?"] = "20.000OHM";
    a["CALC:LIM:GW3?"] = "30.000OHM";
    a["CALC:LIM:GW4?"] = "40.000OHM";
    a["CALC:LIM:REP?"] = "LOW 7,PASS 8,HIGH 9";
    a["CALC:LIM:ACKNOWLEDGE?"] = "1";
    a["SENS:ENV:STAT?"] = "1";
    a["SENS:ENV:REP:DATA?"] = "12.345MOHM,1.2000OHM,20.000KOHM";
    a["SENS:TCOM:STAT?"] = "1";
    a["SENS:TCOM?"] = "MAN";
    a["SENS:TCOM:TEMP:REF?"] = "20.0";
    a["SENS:TCOM:TEMP?"] = "23.5";
    for (int n = 1; n <= 10; ++n) a["SENS:TCOM:TCO? " + N(n)] = N(3900 + n);
    a["SENS:TCOM:TCO:SEL?"] = "3903";
    a["SCAL:PT100?"] = "1.0,2.0,3.0";
    a["SCAL:VOLT?"] = "0.0,10.0,-200.0,800.0";
    a["SCAL:CURR?"] = "4.0MA,20.0MA,-50.0,150.0";
    a["HCOP:ITEM:TEMP:STAT?"] = "1";
    a["HCOP:ITEM:NUM:STAT?"] = "0";
    a["HCOP:ITEM:LAB:STAT?"] = "1";
    a["HCOP:ITEM:TIME:STAT?"] = "0";
    a["HCOP:ITEM:DATE:STAT?"] = "1";
    a["HCOP:HEAD?"] = "12";
    a["HCOP:ITEM:LAB:TEXT?"] = "LABEL_A";
    a["HCOP:TDST?"] = "01,02,03";
    a["SENSE:AVER:TCON?"] = "REP";
    // Lookup is an exact map find, so each key must match the driver's query text character for
    // character, including case and spacing.
    a["sens:aver:coun? "] = "16";
    a["sens:fres:load?"] = "REAL";
    a["init:cont?"] = "1";
    a["sour:volt:lim:stat?"] = "0";
    a["sens:fres:mode?"] = "onec";
    a["sens:fres:nplc?"] = "max";
    a["SENSE:FRES:RANG:AUTO?"] = "0";
    a["SENSE:FRES:RANG:MAN?"] = "2KOHM";
    a["SENSE:FRES:RANG:LOW?"] = "2OHM";
    a["SENSE:FRES:RANG:UPP?"] = "20KOHM";
    a["calc:math:expr?"] = "DELTA";
    a["sens:fres:ref?"] = "1.5KOHM";
    a["sens:fres:res?"] = "0.00005";
    // Each of these 19 access-right queries answers 1, so every right reads as set. In the
    // read-all, acc:manr? is the last line the meter receives.
    for (const char* k :
         {"meas", "expr", "prin", "comp", "mem", "comm", "cont", "stat", "reg", "cal", "dat",
          "scal", "date", "fast", "lim:conf", "lim:eval", "env:conf", "env:eval", "manr"})
        a[std::string("acc:") + k + "?"] = "1";
}

void TableMeter::write(const std::string& bytes) {
    std::string line = bytes;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
    // rfind at position 0 matches only at the start, so this is a prefix test; stoi then takes the
    // store number after the five-character prefix.
    if (line.rfind("*RCL ", 0) == 0) recalled = std::stoi(line.substr(5));
    if (line.rfind("*SAV ", 0) == 0) saved.push_back(std::stoi(line.substr(5)));
    // The hook runs before the reply is chosen. It can therefore replace this very line's answer
    // or go silent before it, as the re-ask and store-loop tests do.
    if (onLine) onLine(*this, line);
    // Lines without '?' are commands and get no reply. A query missing from the table queues
    // nothing new.
    if (silent || line.find('?') == std::string::npos) return;
    const auto it = answers.find(line);
    if (it != answers.end()) pending_ = it->second + "\r\n";
}

bool TableMeter::read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) {
    // Nothing queued, or silent: false tells the driver the read failed or timed out.
    if (pending_.empty() || silent) return false;
    takeGpibRead(pending_, out, maxBytes, eosByte, end);
    return true;
}

std::vector<std::string> TableMeter::linesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) found.push_back(l);
    return found;
}

int TableMeter::indexOf(const std::string& text) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return static_cast<int>(i);
    return -1;
}

// Counts the lines that contain '?', that is, the queries.
std::size_t TableMeter::queries() const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.find('?') != std::string::npos;
    return n;
}

void TableMeterFixture::SetUp() {
    meter = std::make_shared<TableMeter>();
    openOnInProcessBus(meter, bus, handle);
    // Opening the bus may already send lines to the meter. Clearing them leaves each test with
    // only the traffic of its own transfers.
    meter->lines.clear();
}

void TableMeterFixture::TearDown() {
    closeInProcessBus();
}

}  // namespace dlvtest
