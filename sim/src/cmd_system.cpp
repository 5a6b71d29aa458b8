// Identification, reset, stored setups, printer, access rights, registers,
// date and time, key lock and calibration.

#include <QDateTime>

#include "command_table.h"

namespace metersim {

namespace {

std::string flag(bool v) {
    return v ? "1" : "0";
}

int idn(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    bool older = e.opt.firmware == Firmware::Older;
    c.answer(std::string("DELVAMETRA,7418 MILLIOHMMETER,741800123,F") + e.opt.firmwareDate +
             (older ? "-V1.30" : "-V2.10") + ",HW 3.1");
    return 0;
}
int rst(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.resetSettings();
    e.printing = false;
    return 0;
}

// --- stored setups
int storeParam(const Call& c, int& n) {
    SIM_CHECK(paramCount(c, 1));
    return intParam(c, 0, 0, STORE_COUNT - 1, n);
}
int sav(Engine& e, Call& c) {
    int n = 0;
    SIM_CHECK(storeParam(c, n));
    if (n == DEFAULT_STORE) return ERR_OUT_OF_RANGE;  // the default setup is fixed
    e.stores[static_cast<std::size_t>(n)] = e.s;
    return 0;
}
int rcl(Engine& e, Call& c) {
    int n = 0;
    SIM_CHECK(storeParam(c, n));
    e.s = e.stores[static_cast<std::size_t>(n)];
    e.m.window.clear();
    e.m.acceptedLimits = {e.s.low, e.s.upp, e.s.gw};
    if (!e.s.autoRange) e.m.currentRange = e.s.manualRange;
    return 0;
}
int storeNameSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 2));
    std::string name;
    int n = 0;
    SIM_CHECK(nameParam(c, 0, name));
    SIM_CHECK(intParam(c, 1, 0, STORE_COUNT - 1, n));
    e.storeNames[static_cast<std::size_t>(n)] = name;
    return 0;
}
int storeNameGet(Engine& e, Call& c) {
    int n = 0;
    SIM_CHECK(storeParam(c, n));
    c.answer(e.storeNames[static_cast<std::size_t>(n)]);
    return 0;
}

// --- printer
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
template <int N>
int itemSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.s.printItems[N]);
}
template <int N>
int itemGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.s.printItems[N]));
    return 0;
}
int headSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return intParam(c, 0, 1, 1000, e.s.printHeader);
}
int headGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.s.printHeader));
    return 0;
}
int labelSet(Engine& e, Call& c) {
    if (c.params.empty()) {  // an empty label
        e.s.printLabel.clear();
        return 0;
    }
    SIM_CHECK(paramCount(c, 1));
    return nameParam(c, 0, e.s.printLabel);
}
int labelGet(Engine& e, Call& c) {
    c.answer(e.s.printLabel);
    return 0;
}
int tdstSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 3));
    std::array<int, 3> t{};
    SIM_CHECK(intParam(c, 0, 0, 99, t[0]));
    SIM_CHECK(intParam(c, 1, 0, 59, t[1]));
    SIM_CHECK(intParam(c, 2, 0, 59, t[2]));
    e.s.printInterval = t;
    return 0;
}
int tdstGet(Engine& e, Call& c) {
    const auto& t = e.s.printInterval;
    c.answer(twoDigits(t[0]) + "," + twoDigits(t[1]) + "," + twoDigits(t[2]));
    return 0;
}
int numReset(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.printNumber = 0;
    return 0;
}

// --- access rights
template <int N>
int accSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.access[N]);
}
template <int N>
int accGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.access[N]));
    return 0;
}

// --- registers, date and time, key lock
int outpSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return intParam(c, 0, 0, 7, e.outputRegister);
}
int outpGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.outputRegister));
    return 0;
}
int inpGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.opt.inputRegister & 0x0F));
    return 0;
}
QDateTime wallNow(const Engine& e) {
    return QDateTime::fromMSecsSinceEpoch(e.wallMs(), Qt::UTC);
}
int dateSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 3));
    int y = 0, mo = 0, d = 0;
    SIM_CHECK(intParam(c, 0, 1900, 3000, y));
    SIM_CHECK(intParam(c, 1, 1, 12, mo));
    SIM_CHECK(intParam(c, 2, 1, 31, d));
    QDate date(y, mo, d);
    if (!date.isValid()) return ERR_OUT_OF_RANGE;
    QDateTime now = wallNow(e);
    e.setWall(QDateTime(date, now.time(), Qt::UTC).toMSecsSinceEpoch());
    return 0;
}
int dateGet(Engine& e, Call& c) {
    QDate d = wallNow(e).date();
    c.answer(std::to_string(d.year()) + "," + twoDigits(d.month()) + "," + twoDigits(d.day()));
    return 0;
}
int timeSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 3));
    int h = 0, mi = 0, sec = 0;
    SIM_CHECK(intParam(c, 0, 0, 23, h));
    SIM_CHECK(intParam(c, 1, 0, 59, mi));
    SIM_CHECK(intParam(c, 2, 0, 59, sec));
    QDateTime now = wallNow(e);
    e.setWall(QDateTime(now.date(), QTime(h, mi, sec), Qt::UTC).toMSecsSinceEpoch());
    return 0;
}
int timeGet(Engine& e, Call& c) {
    QTime t = wallNow(e).time();
    c.answer(twoDigits(t.hour()) + "," + twoDigits(t.minute()) + "," + twoDigits(t.second()));
    return 0;
}
int klocSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.keyLock);
}
int klocGet(Engine& e, Call& c) {
    c.answer(flag(e.keyLock));
    return 0;
}

// --- calibration: accepted only while calibration is switched on
int calState(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.cal.on);
}
int calStateGet(Engine& e, Call& c) {
    c.answer(flag(e.cal.on));
    return 0;
}
int calRange(Engine& e, Call& c) {
    if (!e.cal.on) return ERR_SETTINGS_CONFLICT;
    SIM_CHECK(paramCount(c, 2));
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
    e.cal.lastPoint = POINT;
    return 0;
}
template <std::size_t N>
int calValues(Engine& e, Call& c, std::array<double, N>& out) {
    if (!e.cal.on) return ERR_SETTINGS_CONFLICT;
    SIM_CHECK(paramCount(c, N));
    std::array<double, N> v{};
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
    e.cal.current = v[0];
    return 0;
}
template <int N>
int calPt100Point(Engine& e, Call& c) {
    if (!e.cal.on) return ERR_SETTINGS_CONFLICT;
    SIM_CHECK(paramCount(c, 1));
    return realParam(c, 0, -1e6, 1e6, e.cal.pt100Points[N]);
}

}  // namespace

void addSystemCommands(CommandList& l) {
    l.insert(l.end(), {
                          {"*IDN?", idn},
                          {"*RST", rst},
                          {"*SAV", sav},
                          {"*RCL", rcl},
                          {"MEMory:STATe:DEFine", storeNameSet},
                          {"MEMory:STATe:NAME?", storeNameGet},
                          {"HCOPy", hcopy},
                          {"HCOPy:ABORt", hcopyAbort},
                          {"HCOPy:ITEM:TEMPerature:STATe", itemSet<0>},
                          {"HCOPy:ITEM:TEMPerature:STATe?", itemGet<0>},
                          {"HCOPy:ITEM:NUMber:STATe", itemSet<1>},
                          {"HCOPy:ITEM:NUMber:STATe?", itemGet<1>},
                          {"HCOPy:ITEM:LABel:STATe", itemSet<2>},
                          {"HCOPy:ITEM:LABel:STATe?", itemGet<2>},
                          {"HCOPy:ITEM:TIME:STATe", itemSet<3>},
                          {"HCOPy:ITEM:TIME:STATe?", itemGet<3>},
                          {"HCOPy:ITEM:DATE:STATe", itemSet<4>},
                          {"HCOPy:ITEM:DATE:STATe?", itemGet<4>},
                          {"HCOPy:HEADer", headSet},
                          {"HCOPy:HEADer?", headGet},
                          {"HCOPy:ITEM:LABel:TEXT", labelSet},
                          {"HCOPy:ITEM:LABel:TEXT?", labelGet},
                          {"HCOPy:TDST", tdstSet},
                          {"HCOPy:TDST?", tdstGet},
                          {"HCOPy:NUMber:RESet", numReset},
                          {"ACCess:MEASure", accSet<0>},
                          {"ACCess:MEASure?", accGet<0>},
                          {"ACCess:EXPRession", accSet<1>},
                          {"ACCess:EXPRession?", accGet<1>},
                          {"ACCess:PRINter", accSet<2>},
                          {"ACCess:PRINter?", accGet<2>},
                          {"ACCess:COMParator", accSet<3>},
                          {"ACCess:COMParator?", accGet<3>},
                          {"ACCess:MEMory", accSet<4>},
                          {"ACCess:MEMory?", accGet<4>},
                          {"ACCess:COMMunication", accSet<5>},
                          {"ACCess:COMMunication?", accGet<5>},
                          {"ACCess:CONTinuous", accSet<6>},
                          {"ACCess:CONTinuous?", accGet<6>},
                          {"ACCess:STATus", accSet<7>},
                          {"ACCess:STATus?", accGet<7>},
                          {"ACCess:REGister", accSet<8>},
                          {"ACCess:REGister?", accGet<8>},
                          {"ACCess:CALibration", accSet<9>},
                          {"ACCess:CALibration?", accGet<9>},
                          {"ACCess:DATa", accSet<10>},
                          {"ACCess:DATa?", accGet<10>},
                          {"ACCess:SCALe", accSet<11>},
                          {"ACCess:SCALe?", accGet<11>},
                          {"ACCess:DATE", accSet<12>},
                          {"ACCess:DATE?", accGet<12>},
                          {"ACCess:FAST", accSet<13>},
                          {"ACCess:FAST?", accGet<13>},
                          {"ACCess:LIMit:CONFig", accSet<14>},
                          {"ACCess:LIMit:CONFig?", accGet<14>},
                          {"ACCess:LIMit:EVALuate", accSet<15>},
                          {"ACCess:LIMit:EVALuate?", accGet<15>},
                          {"ACCess:ENVelope:CONFig", accSet<16>},
                          {"ACCess:ENVelope:CONFig?", accGet<16>},
                          {"ACCess:ENVelope:EVALuate", accSet<17>},
                          {"ACCess:ENVelope:EVALuate?", accGet<17>},
                          {"ACCess:MANRange", accSet<18>},
                          {"ACCess:MANRange?", accGet<18>},
                          {"REGister:OUTPut", outpSet},
                          {"REGister:OUTPut?", outpGet},
                          {"REGister:INPut?", inpGet},
                          {"SYSTem:DATE", dateSet},
                          {"SYSTem:DATE?", dateGet},
                          {"SYSTem:TIME", timeSet},
                          {"SYSTem:TIME?", timeGet},
                          {"SYSTem:KLOCk", klocSet},
                          {"SYSTem:KLOCk?", klocGet},
                          {"CALibration:STATe", calState},
                          {"CALibration:STATe?", calStateGet},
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
}

}  // namespace metersim
