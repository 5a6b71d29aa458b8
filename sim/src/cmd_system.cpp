// Identification, reset, stored setups, printer, access rights, registers,
// date and time, key lock and calibration.

#include <QDateTime>

#include "command_table.h"

namespace metersim {

namespace {

int idn(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    // The firmware option picks the version suffix, and firmwareDate is placed just before it.
    bool older = e.opt.firmware == Firmware::Older;
    c.answer(std::string("DELVAMETRA,7418 MILLIOHMMETER,741800123,F") + e.opt.firmwareDate +
             (older ? "-V1.30" : "-V2.10") + ",HW 3.1");
    return 0;
}
int rst(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.resetSettings();
    // A reset also stops printing, since printing is not part of the settings that resetSettings
    // restores.
    e.printing = false;
    return 0;
}

// --- stored setups
int storeParam(const Call& c, int& n) {
    SIM_CHECK(paramCount(c, 1));
    // Both *SAV and *RCL take exactly one store number from 0 to STORE_COUNT-1.
    return intParam(c, 0, 0, STORE_COUNT - 1, n);
}
int sav(Engine& e, Call& c) {
    int n = 0;
    SIM_CHECK(storeParam(c, n));
    // The default store can be recalled but never overwritten.
    if (n == DEFAULT_STORE) return ERR_OUT_OF_RANGE;  // the default setup is fixed
    // The whole settings struct is copied into the store, so a later change to e.s does not alter
    // it.
    e.stores[static_cast<std::size_t>(n)] = e.s;
    return 0;
}
int rcl(Engine& e, Call& c) {
    int n = 0;
    SIM_CHECK(storeParam(c, n));
    e.s = e.stores[static_cast<std::size_t>(n)];
    // After a recall the averaging window is emptied, the accepted limits are taken from the
    // recalled settings, and a manual range is put into use. This mirrors what setting each value
    // one at a time would do.
    e.m.window.clear();
    e.m.acceptedLimits = {e.s.low, e.s.upp, e.s.gw};
    if (!e.s.autoRange) e.m.currentRange = e.s.manualRange;
    return 0;
}
// --- printer, registers, date and time
int hcopy(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.printing = true;
    return 0;
}
int hcopyAbort(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.printing = false;
    return 0;
}
int numReset(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.printNumber = 0;
    return 0;
}

int inpGet(Engine& e, Call& c) {
    // Only the lowest four bits of the input register are reported.
    c.answer(std::to_string(e.opt.inputRegister & 0x0F));
    return 0;
}
QDateTime wallNow(const Engine& e) {
    // The engine's wall clock is kept as milliseconds since the epoch and read as UTC.
    return QDateTime::fromMSecsSinceEpoch(e.wallMs(), Qt::UTC);
}
// Three whole numbers, each within its limits.
int threeInts(const Call& c, const std::array<Limits, 3>& limits, std::array<int, 3>& v) {
    SIM_CHECK(paramCount(c, 3));
    for (std::size_t i = 0; i < 3; ++i) {
        SIM_CHECK(
            intParam(c, i, static_cast<int>(limits[i].lo), static_cast<int>(limits[i].hi), v[i]));
    }
    return 0;
}
int dateSet(Engine& e, Call& c) {
    std::array<int, 3> ymd{};
    // Each field only has its own limits checked here. A date like 2023,2,30 passes 1..31 but
    // makes an invalid QDate, so it is refused as out of range.
    SIM_CHECK(threeInts(c, {{{1900, 3000}, {1, 12}, {1, 31}}}, ymd));
    QDate date(ymd[0], ymd[1], ymd[2]);
    if (!date.isValid()) return ERR_OUT_OF_RANGE;
    QDateTime now = wallNow(e);
    // Only the date changes; the present time of day is kept.
    e.setWall(QDateTime(date, now.time(), Qt::UTC).toMSecsSinceEpoch());
    return 0;
}
int dateGet(Engine& e, Call& c) {
    QDate d = wallNow(e).date();
    // The year is written as is, while month and day are zero-padded: 2024,03,07.
    c.answer(std::to_string(d.year()) + "," + twoDigits(d.month()) + "," + twoDigits(d.day()));
    return 0;
}
int timeSet(Engine& e, Call& c) {
    std::array<int, 3> hms{};
    SIM_CHECK(threeInts(c, {{{0, 23}, {0, 59}, {0, 59}}}, hms));
    QDateTime now = wallNow(e);
    // Only the time of day changes; the present date is kept.
    e.setWall(QDateTime(now.date(), QTime(hms[0], hms[1], hms[2]), Qt::UTC).toMSecsSinceEpoch());
    return 0;
}
int timeGet(Engine& e, Call& c) {
    QTime t = wallNow(e).time();
    c.answer(twoDigits(t.hour()) + "," + twoDigits(t.minute()) + "," + twoDigits(t.second()));
    return 0;
}
// --- calibration: accepted only while calibration is switched on
int calRange(Engine& e, Call& c) {
    // The calibration state is checked before the parameters, so while calibration is off even a
    // malformed command reports a settings conflict.
    if (!e.cal.on) return ERR_SETTINGS_CONFLICT;
    SIM_CHECK(paramCount(c, 2));
    // rangeFromWord gives 0 for an unknown word, and range r is stored at index r-1, so range 1
    // goes to element 0.
    int r = rangeFromWord(c.params[0]);
    if (r == 0) return ERR_ILLEGAL_VALUE;
    double v = 0.0;
    SIM_CHECK(realParam(c, 1, 0.0, 200000.0, v));
    e.cal.rangeRef[static_cast<std::size_t>(r - 1)] = v;
    return 0;
}
template <int POINT>
int calPoint(Engine& e, Call& c) {
    if (!e.cal.on) return ERR_SETTINGS_CONFLICT;
    SIM_CHECK(paramCount(c, 0));
    // Records which calibration step was last commanded. The numbers come from the table below.
    e.cal.lastPoint = POINT;
    return 0;
}
template <std::size_t N>
int calValues(Engine& e, Call& c, std::array<double, N>& out) {
    if (!e.cal.on) return ERR_SETTINGS_CONFLICT;
    SIM_CHECK(paramCount(c, N));
    std::array<double, N> v{};
    // Every value is parsed into a temporary first, so a bad parameter anywhere leaves the stored
    // calibration values untouched.
    for (std::size_t i = 0; i < N; ++i) SIM_CHECK(realParam(c, i, -1e6, 1e6, v[i]));
    out = v;
    return 0;
}
int cal20mv(Engine& e, Call& c) {
    return calValues(e, c, e.cal.mv20);
}
int calVolt(Engine& e, Call& c) {
    return calValues(e, c, e.cal.volt);
}
int calCurr(Engine& e, Call& c) {
    std::array<double, 1> v{};
    SIM_CHECK(calValues(e, c, v));
    // A single value is read through the same checks and stored as the current.
    e.cal.current = v[0];
    return 0;
}
template <int N>
int calPt100Point(Engine& e, Call& c) {
    if (!e.cal.on) return ERR_SETTINGS_CONFLICT;
    SIM_CHECK(paramCount(c, 1));
    // realParam writes into the point only after all of its checks pass.
    return realParam(c, 0, -1e6, 1e6, e.cal.pt100Points[N]);
}

}  // namespace

void addSystemCommands(CommandList& l) {
    using namespace rows;
    // The store number named by the command selects the name. It is shared by DEFine (set only)
    // and NAME (query only).
    auto storeName = [](Engine & e, int n) -> auto& {
        return e.storeNames[static_cast<std::size_t>(n)];
    };
    // clang-format off
    l.properties.insert(l.properties.end(), {
        name("MEMory:STATe:DEFine", storeName).of(Index::Store).setOnly(),
        name("MEMory:STATe:NAME", storeName).of(Index::Store).queryOnly(),
        flag("HCOPy:ITEM:TEMPerature:STATe", FIELD(s.printItems[0])),
        flag("HCOPy:ITEM:NUMber:STATe", FIELD(s.printItems[1])),
        flag("HCOPy:ITEM:LABel:STATe", FIELD(s.printItems[2])),
        flag("HCOPy:ITEM:TIME:STATe", FIELD(s.printItems[3])),
        flag("HCOPy:ITEM:DATE:STATe", FIELD(s.printItems[4])),
        integer("HCOPy:HEADer", FIELD(s.printHeader), 1, 1000),
        name("HCOPy:ITEM:LABel:TEXT", FIELD(s.printLabel)).orEmpty(),
        interval("HCOPy:TDST", FIELD(s.printInterval)),
        flag("ACCess:MEASure", FIELD(access[0])),
        flag("ACCess:EXPRession", FIELD(access[1])),
        flag("ACCess:PRINter", FIELD(access[2])),
        flag("ACCess:COMParator", FIELD(access[3])),
        flag("ACCess:MEMory", FIELD(access[4])),
        flag("ACCess:COMMunication", FIELD(access[5])),
        flag("ACCess:CONTinuous", FIELD(access[6])),
        flag("ACCess:STATus", FIELD(access[7])),
        flag("ACCess:REGister", FIELD(access[8])),
        flag("ACCess:CALibration", FIELD(access[9])),
        flag("ACCess:DATa", FIELD(access[10])),
        flag("ACCess:SCALe", FIELD(access[11])),
        flag("ACCess:DATE", FIELD(access[12])),
        flag("ACCess:FAST", FIELD(access[13])),
        flag("ACCess:LIMit:CONFig", FIELD(access[14])),
        flag("ACCess:LIMit:EVALuate", FIELD(access[15])),
        flag("ACCess:ENVelope:CONFig", FIELD(access[16])),
        flag("ACCess:ENVelope:EVALuate", FIELD(access[17])),
        flag("ACCess:MANRange", FIELD(access[18])),
        integer("REGister:OUTPut", FIELD(outputRegister), 0, 7),
        flag("SYSTem:KLOCk", FIELD(keyLock)),
        flag("CALibration:STATe", FIELD(cal.on)),
    });
    // The LOW, HIGH and INIT steps for 20 mV map to points 0, 1 and 2, those for voltage to 3, 4
    // and 5, and PT100 to 6. The bare 20MV and VOLTage headers take values instead, and are told
    // apart by their keyword count.
    l.handlers.insert(l.handlers.end(), {
        {"*IDN?", idn},
        {"*RST", rst},
        {"*SAV", sav},
        {"*RCL", rcl},
        {"HCOPy", hcopy},
        {"HCOPy:ABORt", hcopyAbort},
        {"HCOPy:NUMber:RESet", numReset},
        {"REGister:INPut?", inpGet},
        {"SYSTem:DATE", dateSet},
        {"SYSTem:DATE?", dateGet},
        {"SYSTem:TIME", timeSet},
        {"SYSTem:TIME?", timeGet},
        {"CALibration:FRESistance", calRange},
        {"CALibration:20MV:LOW", calPoint<0>},
        {"CALibration:20MV:HIGH", calPoint<1>},
        {"CALibration:20MV:INIT", calPoint<2>},
        {"CALibration:20MV", cal20mv},
        {"CALibration:VOLTage:LOW", calPoint<3>},
        {"CALibration:VOLTage:HIGH", calPoint<4>},
        {"CALibration:VOLTage:INIT", calPoint<5>},
        {"CALibration:VOLTage", calVolt},
        {"CALibration:CURRent", calCurr},
        {"CALibration:PT100:LOW", calPt100Point<0>},
        {"CALibration:PT100:HIGH", calPt100Point<1>},
        {"CALibration:PT100", calPoint<6>},
    });
    // clang-format on
}

}  // namespace metersim
