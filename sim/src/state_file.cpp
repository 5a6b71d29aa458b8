// The persistent part of the meter for meter-sim's state file: stored
// setups (as the command lines that make them), store names and the logger
// blocks with their records.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "command_table.h"
#include "metersim/meter.h"

namespace metersim {

namespace {

// Each table is indexed by the stored number of its setting, so the order must match the numbering
// in Settings: measMode 3 writes "STAN".
const char* const AVER[] = {"MOV", "REP"};
const char* const LOAD[] = {"REAL", "COMP"};
const char* const MODE[] = {"REFC", "NONC", "ONEC", "STAN"};
const char* const NPLC[] = {"MIN", "MED", "MAX", "STAN"};
const char* const MATH[] = {"OHM", "DELT", "LIM"};
const char* const SOURCE[] = {"MAN", "PT100", "UINP", "IINP"};
const char* const DISP[] = {"RANG", "CURR", "TEMP", "SAMP", "TRIG", "AUTO", "LOAD", "MEAS"};
const char* const ITEMS[] = {"TEMP", "NUM", "LAB", "TIME", "DATE"};

std::string real(double v) {
    // Reals are written with nine decimals so replaying them keeps their values.
    return formatFixed(v, 9);
}
std::string b(bool v) {
    return v ? "1" : "0";
}

}  // namespace

// The command lines that turn a meter's settings into these.
std::vector<std::string> settingsCommands(const Settings& s) {
    // Writes one line for every Settings field. loadState replays the lines in this order onto
    // default Settings.
    std::vector<std::string> c;
    c.push_back(std::string("SENS:AVER:TCON ") + AVER[s.averMode]);
    c.push_back("SENS:AVER:COUN " + std::to_string(s.averCount));
    c.push_back(std::string("SENS:FRES:LOAD ") + LOAD[s.load]);
    c.push_back("INIT:CONT " + b(s.continuous));
    c.push_back("SOUR:VOLT:LIM:STAT " + b(s.voltageLimit));
    c.push_back(std::string("SENS:FRES:MODE ") + MODE[s.measMode]);
    c.push_back(std::string("SENS:FRES:NPLC ") + NPLC[s.nplc]);
    c.push_back(std::string("SENS:FRES:RANG:MAN ") + rangeWord(s.manualRange));
    c.push_back("SENS:FRES:RANG:AUTO " + b(s.autoRange));
    c.push_back(std::string("SENS:FRES:RANG:LOW ") + rangeWord(s.autoLow));
    c.push_back(std::string("SENS:FRES:RANG:UPP ") + rangeWord(s.autoHigh));
    c.push_back(std::string("CALC:MATH:EXPR ") + MATH[s.math]);
    c.push_back("SENS:FRES:REF " + real(s.reference));
    // Any resolution other than 0 is written as the finer step.
    c.push_back(s.resolution == 0 ? "SENS:FRES:RES 0.0005" : "SENS:FRES:RES 0.00005");
    for (int i = 0; i < 8; ++i) {
        c.push_back(std::string("DISP:") + DISP[i] + " " + std::to_string(s.display[i]));
    }
    c.push_back("DISP:CONT " + real(s.contrast));
    c.push_back("SENS:TCOM:STAT " + b(s.tcOn));
    c.push_back(std::string("SENS:TCOM ") + SOURCE[s.tcSource]);
    c.push_back("SENS:TCOM:TEMP:REF " + real(s.tcReference));
    c.push_back("SENS:TCOM:TEMP " + real(s.manualTemp));
    c.push_back("SCAL:PT100 " + real(s.pt100[0]) + "," + real(s.pt100[1]) + "," + real(s.pt100[2]));
    c.push_back("SCAL:VOLT " + real(s.voltScale[0]) + "," + real(s.voltScale[1]) + "," +
                real(s.voltScale[2]) + "," + real(s.voltScale[3]));
    c.push_back("SCAL:CURR " + real(s.currScale[0]) + "," + real(s.currScale[1]) + "," +
                real(s.currScale[2]) + "," + real(s.currScale[3]));
    // Coefficient numbers are 1-based on the line and 0-based in the array: n = 1 writes coeff[0],
    // which defaults to 3930.
    for (int n = 1; n <= COEFF_COUNT; ++n) {
        c.push_back("SENS:TCOM:TCO " + std::to_string(n) + "," +
                    std::to_string(s.coeff[static_cast<std::size_t>(n - 1)]));
    }
    c.push_back("SENS:TCOM:TCO:SEL " + std::to_string(s.selCoeff));
    c.push_back("CALC:LIM:STAT " + b(s.limitOn));
    c.push_back("CALC:LIM:REL " + b(s.limitRel));
    // Any nonzero faultMode is written as UPP.
    c.push_back(s.faultMode == 0 ? "CALC:LIM:FAUL NONE" : "CALC:LIM:FAUL UPP");
    c.push_back("CALC:LIM:COUN " + std::to_string(s.limitCount));
    c.push_back("CALC:LIM:LOW " + real(s.low));
    c.push_back("CALC:LIM:UPP " + real(s.upp));
    for (int i = 0; i < 4; ++i) {
        c.push_back("CALC:LIM:GW" + std::to_string(i + 1) + " " +
                    real(s.gw[static_cast<std::size_t>(i)]));
    }
    c.push_back("SENS:ENV:STAT " + b(s.envOn));
    c.push_back("DAT:STAT " + b(s.loggerOn));
    c.push_back("DAT:SEL:BLOCK " + std::to_string(s.selBlock));
    for (int i = 0; i < 5; ++i) {
        c.push_back(std::string("HCOP:ITEM:") + ITEMS[i] + ":STAT " +
                    std::to_string(s.printItems[static_cast<std::size_t>(i)]));
    }
    c.push_back("HCOP:HEAD " + std::to_string(s.printHeader));
    c.push_back("HCOP:ITEM:LAB:TEXT " + s.printLabel);
    c.push_back("HCOP:TDST " + twoDigits(s.printInterval[0]) + "," + twoDigits(s.printInterval[1]) +
                "," + twoDigits(s.printInterval[2]));
    return c;
}

std::string Meter::saveState() const {
    // The saved JSON holds a version, all 33 stores with their names and setting lines, and every
    // logger block with its records.
    const Engine& e = *engine_;
    QJsonObject root;
    root["version"] = 1;
    QJsonArray stores;
    for (int n = 0; n < STORE_COUNT; ++n) {
        QJsonObject store;
        store["name"] = QString::fromStdString(e.storeNames[static_cast<std::size_t>(n)]);
        QJsonArray lines;
        // The default store keeps only its name; its empty line list makes loadState rebuild it
        // from default Settings.
        if (n != DEFAULT_STORE) {
            for (const std::string& line :
                 settingsCommands(e.stores[static_cast<std::size_t>(n)])) {
                lines.append(QString::fromStdString(line));
            }
        }
        store["settings"] = lines;
        stores.append(store);
    }
    root["stores"] = stores;
    QJsonArray blocks;
    for (const LoggerBlock& b : e.blocks) {
        QJsonObject o;
        o["name"] = QString::fromStdString(b.name);
        o["size"] = b.size;
        o["filter"] = b.filter;
        o["xval"] = b.xval;
        o["ytime"] = QJsonArray{b.ytime[0], b.ytime[1], b.ytime[2]};
        o["delta"] = b.delta;
        QJsonArray records;
        for (const LogRecord& r : b.records) {
            // Non-finite readings are saved as JSON null, and times are saved as doubles.
            records.append(QJsonArray{std::isfinite(r.ohms) ? QJsonValue(r.ohms) : QJsonValue(),
                                      QString::fromStdString(r.text),
                                      static_cast<double>(r.wallMs)});
        }
        o["records"] = records;
        blocks.append(o);
    }
    root["blocks"] = blocks;
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

bool Meter::loadState(const std::string& text) {
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &err);
    // Text that does not parse, or whose root is not an object, is rejected before any change is
    // made.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
    QJsonObject root = doc.object();
    QJsonArray stores = root["stores"].toArray();
    QJsonArray blocks = root["blocks"].toArray();
    // A missing key yields an empty array, so the counts check also rejects incomplete files.
    if (stores.size() != STORE_COUNT || blocks.size() != BLOCK_COUNT) return false;

    // Work on a scratch engine so that a bad text changes nothing.
    MeterOptions scratchOptions = engine_->opt;
    scratchOptions.clock = std::make_shared<VirtualClock>();
    Engine scratch(scratchOptions);
    for (int n = 0; n < STORE_COUNT; ++n) {
        QJsonObject store = stores[n].toObject();
        std::string name = store["name"].toString().toStdString();
        if (name.size() > static_cast<std::size_t>(NAME_LEN_MAX)) return false;
        scratch.storeNames[static_cast<std::size_t>(n)] = name;
        // Each store starts from default Settings, so fields without a line keep their defaults,
        // and any line the engine rejects fails the whole load.
        scratch.s = Settings{};
        for (const QJsonValue& line : store["settings"].toArray()) {
            if (!scratch.execute(line.toString().toStdString())) return false;
        }
        scratch.stores[static_cast<std::size_t>(n)] = scratch.s;
    }
    int used = 0;
    for (int i = 0; i < BLOCK_COUNT; ++i) {
        QJsonObject o = blocks[i].toObject();
        LoggerBlock& b = scratch.blocks[static_cast<std::size_t>(i)];
        // Missing size or filter default to -1 and fail the checks below; missing xval, delta and
        // ytime entries take the defaults given.
        b = LoggerBlock{};
        b.name = o["name"].toString().toStdString();
        b.size = o["size"].toInt(-1);
        b.filter = o["filter"].toInt(-1);
        b.xval = o["xval"].toInt(2);
        QJsonArray yt = o["ytime"].toArray();
        for (int k = 0; k < 3 && k < yt.size(); ++k)
            b.ytime[static_cast<std::size_t>(k)] = yt[k].toInt();
        b.delta = o["delta"].toDouble(0.001);
        if (b.name.size() > static_cast<std::size_t>(NAME_LEN_MAX) || b.size < 0 ||
            b.size > BLOCK_SIZE_MAX || b.filter < 0 || b.filter > 5) {
            return false;
        }
        QJsonArray records = o["records"].toArray();
        // A block cannot hold more records than its declared size.
        if (records.size() > b.size) return false;
        b.records.reserve(static_cast<std::size_t>(records.size()));
        for (const QJsonValue& rv : records) {
            QJsonArray r = rv.toArray();
            if (r.size() != 3) return false;
            LogRecord rec;
            // A null or non-numeric value loads as NaN, and lastValid ends as the last finite
            // value in record order.
            rec.ohms = r[0].isDouble() ? r[0].toDouble() : std::numeric_limits<double>::quiet_NaN();
            rec.text = r[1].toString().toStdString();
            rec.wallMs = static_cast<std::int64_t>(r[2].toDouble());
            if (std::isfinite(rec.ohms)) b.lastValid = rec.ohms;
            b.records.push_back(std::move(rec));
        }
        // Memory is counted from declared block sizes, not from record counts, and the total is
        // checked against the live engine.
        used += b.size;
    }
    if (used > engine_->totalMemory()) return false;

    // Only stores, store names and blocks are replaced; the current settings and measurement state
    // stay as they were.
    engine_->stores = scratch.stores;
    engine_->storeNames = scratch.storeNames;
    engine_->blocks = std::move(scratch.blocks);
    return true;
}

}  // namespace metersim
