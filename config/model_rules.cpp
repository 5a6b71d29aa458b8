#include "config/model_rules.h"

#include <cmath>
#include <functional>

#include "hv7418/textnum.h"

namespace dlv {

namespace {

namespace tn = hv7418::textnum;

struct Rule {
    std::string name;
    std::function<bool(const DeviceConfig&)> holds;
    std::function<std::string(const DeviceConfig&)> value;
    std::function<bool(const DeviceConfig&, const DeviceConfig&)> same;
    std::function<void(DeviceConfig&, const DeviceConfig&)> putBack;
};

template <typename T>
using Field = std::function<T&(DeviceConfig&)>;

template <typename T>
T Read(const Field<T>& at, const DeviceConfig& c) {
    return at(const_cast<DeviceConfig&>(c));  // read only
}

// A rule over one field; holds(value) decides.
template <typename T>
Rule MakeRule(std::string name, Field<T> at, std::function<bool(T)> holds) {
    Rule r;
    r.name = std::move(name);
    r.holds = [at, holds](const DeviceConfig& c) { return holds(Read(at, c)); };
    r.value = [at](const DeviceConfig& c) {
        if constexpr (std::is_same_v<T, double>)
            return tn::format("%g", Read(at, c));
        else
            return tn::format("%d", Read(at, c));
    };
    r.same = [at](const DeviceConfig& a, const DeviceConfig& b) {
        const T x = Read(at, a);
        const T y = Read(at, b);
        if constexpr (std::is_same_v<T, double>)
            if (std::isnan(x) && std::isnan(y)) return true;
        return x == y;
    };
    r.putBack = [at](DeviceConfig& to, const DeviceConfig& from) { at(to) = Read(at, from); };
    return r;
}

Rule IntIn(std::string name, Field<int> at, int lowest, int highest, bool zeroToo = false) {
    return MakeRule<int>(std::move(name), std::move(at), [=](int v) {
        return (zeroToo && v == 0) || (v >= lowest && v <= highest);
    });
}
Rule Flag(std::string name, Field<int> at) {
    return IntIn(std::move(name), std::move(at), 0, 1);
}
Rule RealIn(std::string name, Field<double> at, double lowest, double highest,
            bool zeroToo = false) {
    return MakeRule<double>(std::move(name), std::move(at), [=](double v) {
        return std::isfinite(v) && ((zeroToo && v == 0.0) || (v >= lowest && v <= highest));
    });
}
Rule Real(std::string name, Field<double> at) {
    return RealIn(std::move(name), std::move(at), -MAX_REAL_MAGNITUDE, MAX_REAL_MAGNITUDE);
}

std::string Indexed(const char* name, int i) {
    return tn::format("%s[%d]", name, i);
}

std::vector<Rule> BuildRules() {
    std::vector<Rule> r;
    r.push_back(Flag("identity.extendedFirmware",
                     [](DeviceConfig& c) -> int& { return c.identity.extendedFirmware; }));

    using M = MeasurementSettings;
    auto m = [](int M::*f) { return [f](DeviceConfig& c) -> int& { return c.measurement.*f; }; };
    r.push_back(IntIn("measurement.range", m(&M::range), 0, 7));
    r.push_back(IntIn("measurement.autoRangeLow", m(&M::autoRangeLow), 1, 7, true));
    r.push_back(IntIn("measurement.autoRangeHigh", m(&M::autoRangeHigh), 1, 7, true));
    {
        // The upper automatic range lies above the lower one (once both are known).
        Rule pair = r.back();
        pair.holds = [](const DeviceConfig& c) {
            const M& x = c.measurement;
            return x.autoRangeLow == 0 || x.autoRangeHigh == 0 || x.autoRangeHigh > x.autoRangeLow;
        };
        pair.name = "measurement.autoRangeHigh (not above autoRangeLow)";
        r.push_back(pair);
    }
    r.push_back(Flag("measurement.load", m(&M::load)));
    r.push_back(Flag("measurement.continuous", m(&M::continuous)));
    r.push_back(IntIn("measurement.averageCount", m(&M::averageCount), 0, 100));
    r.push_back(Flag("measurement.averageMode", m(&M::averageMode)));
    r.push_back(Flag("measurement.resolution", m(&M::resolution)));
    r.push_back(Flag("measurement.voltageLimit20mV", m(&M::voltageLimit20mV)));
    r.push_back(IntIn("measurement.nplcSetting", m(&M::nplcSetting), 0, 3));
    r.push_back(IntIn("measurement.measureSequence", m(&M::measureSequence), 0, 3));
    r.push_back(IntIn("measurement.mathExpression", m(&M::mathExpression), 0, 2));
    r.push_back(Real("measurement.referenceValue",
                     [](DeviceConfig& c) -> double& { return c.measurement.referenceValue; }));

    r.push_back(Flag("logger.loggerOn", [](DeviceConfig& c) -> int& { return c.logger.loggerOn; }));
    using L = LoggerSettings;
    using IntBlocks = std::array<int, LOGGER_BLOCKS>;
    auto block = [](IntBlocks L::*f, int i) {
        return
            [f, i](DeviceConfig& c) -> int& { return (c.logger.*f)[static_cast<std::size_t>(i)]; };
    };
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        r.push_back(IntIn(Indexed("logger.filterType", i), block(&L::filterType, i), 0, 5));
        r.push_back(
            IntIn(Indexed("logger.filterXval", i), block(&L::filterXval, i), 2, 9999, true));
        r.push_back(
            IntIn(Indexed("logger.filterYtimeHours", i), block(&L::filterYtimeHours, i), 0, 99));
        r.push_back(IntIn(Indexed("logger.filterYtimeMinutes", i), block(&L::filterYtimeMinutes, i),
                          0, 59));
        r.push_back(IntIn(Indexed("logger.filterYtimeSeconds", i), block(&L::filterYtimeSeconds, i),
                          0, 59));
        r.push_back(RealIn(
            Indexed("logger.filterDelta", i),
            [i](DeviceConfig& c) -> double& {
                return c.logger.filterDelta[static_cast<std::size_t>(i)];
            },
            0.00001, 200000.0, true));
        r.push_back(IntIn(Indexed("logger.blockSize", i), block(&L::blockSize, i), 0, 20000));
    }
    r.push_back(IntIn(
        "logger.selectedBlock", [](DeviceConfig& c) -> int& { return c.logger.selectedBlock; }, 0,
        LOGGER_BLOCKS - 1));
    r.push_back(IntIn(
        "logger.selectedCount", [](DeviceConfig& c) -> int& { return c.logger.selectedCount; }, 0,
        20000));

    r.push_back(
        Flag("envelope.envelopeOn", [](DeviceConfig& c) -> int& { return c.envelope.envelopeOn; }));

    using Lim = LimitSettings;
    auto li = [](int Lim::*f) { return [f](DeviceConfig& c) -> int& { return c.limits.*f; }; };
    auto lr = [](double Lim::*f) {
        return [f](DeviceConfig& c) -> double& { return c.limits.*f; };
    };
    r.push_back(Flag("limits.limitCheckOn", li(&Lim::limitCheckOn)));
    r.push_back(Flag("limits.limitRel", li(&Lim::limitRel)));
    r.push_back(Flag("limits.limitFault", li(&Lim::limitFault)));
    r.push_back(MakeRule<int>("limits.limitCount", li(&Lim::limitCount),
                              [](int v) { return v == 2 || v == 4; }));
    r.push_back(Real("limits.overLimit", lr(&Lim::overLimit)));
    r.push_back(Real("limits.highLimit", lr(&Lim::highLimit)));
    r.push_back(Real("limits.lowLimit", lr(&Lim::lowLimit)));
    r.push_back(Real("limits.underLimit", lr(&Lim::underLimit)));

    using P = MeterPrinterSettings;
    auto p = [](int P::*f) { return [f](DeviceConfig& c) -> int& { return c.printer.*f; }; };
    r.push_back(Flag("printer.printing", p(&P::printing)));
    r.push_back(Flag("printer.printTime", p(&P::printTime)));
    r.push_back(Flag("printer.printNumber", p(&P::printNumber)));
    r.push_back(Flag("printer.printDate", p(&P::printDate)));
    r.push_back(Flag("printer.printTemperature", p(&P::printTemperature)));
    r.push_back(Flag("printer.printLabel", p(&P::printLabel)));
    r.push_back(IntIn("printer.header", p(&P::header), 1, 1000, true));
    r.push_back(IntIn("printer.tdstHours", p(&P::tdstHours), 0, 99));
    r.push_back(IntIn("printer.tdstMinutes", p(&P::tdstMinutes), 0, 59));
    r.push_back(IntIn("printer.tdstSeconds", p(&P::tdstSeconds), 0, 59));

    using R = ReadoutSelection;
    auto ro = [](int R::*f) { return [f](DeviceConfig& c) -> int& { return c.readout.*f; }; };
    r.push_back(Flag("readout.allValues", ro(&R::allValues)));
    r.push_back(Flag("readout.valuesOnly", ro(&R::valuesOnly)));
    r.push_back(Flag("readout.statistics", ro(&R::statistics)));
    r.push_back(IntIn("readout.fromMemory", ro(&R::fromMemory), 0, 20000));
    r.push_back(IntIn("readout.toMemory", ro(&R::toMemory), 0, 20000));

    using T = TempCompSettings;
    auto ti = [](int T::*f) { return [f](DeviceConfig& c) -> int& { return c.tempComp.*f; }; };
    auto tr = [](double T::*f) {
        return [f](DeviceConfig& c) -> double& { return c.tempComp.*f; };
    };
    r.push_back(Flag("tempComp.tcOn", ti(&T::tcOn)));
    r.push_back(IntIn("tempComp.sensor", ti(&T::sensor), 0, 3));
    r.push_back(
        RealIn("tempComp.referenceTemperature", tr(&T::referenceTemperature), -9999.9, 9999.9));
    r.push_back(RealIn("tempComp.manualTemperature", tr(&T::manualTemperature), -9999.9, 9999.9));
    r.push_back(IntIn("tempComp.selectedCoefficient", ti(&T::selectedCoefficient), 1,
                      TEMP_COEFFICIENTS, true));
    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n)
        r.push_back(IntIn(
            Indexed("tempComp.coefficient", n),
            [n](DeviceConfig& c) -> int& {
                return c.tempComp.coefficient[static_cast<std::size_t>(n)];
            },
            -99999, 99999));
    auto scaling = [&r](const char* name, std::array<double, 4> T::*f, double inputMax) {
        for (int k = 0; k < 4; ++k) {
            Field<double> at = [f, k](DeviceConfig& c) -> double& {
                return (c.tempComp.*f)[static_cast<std::size_t>(k)];
            };
            r.push_back(k < 2 ? RealIn(Indexed(name, k), at, 0.0, inputMax)
                              : RealIn(Indexed(name, k), at, -200.0, 800.0));
        }
    };
    scaling("tempComp.voltageScaling", &T::voltageScaling, 10.0);
    scaling("tempComp.currentScaling", &T::currentScaling, 20.0);
    for (int k = 0; k < 3; ++k)
        r.push_back(Real(Indexed("tempComp.pt100Scaling", k), [k](DeviceConfig& c) -> double& {
            return c.tempComp.pt100Scaling[static_cast<std::size_t>(k)];
        }));

    r.push_back(IntIn(
        "stores.selectedStore", [](DeviceConfig& c) -> int& { return c.stores.selectedStore; }, 0,
        STORE_NAME_COUNT - 1));

    for (const AccessFlagInfo& info : AccessFlagTable()) {
        const auto flag = info.flag;
        r.push_back(Flag(std::string("access.") + info.keyword,
                         [flag](DeviceConfig& c) -> int& { return c.access.*flag; }));
    }
    return r;
}

const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules = BuildRules();
    return rules;
}

std::string Describe(const Rule& rule, const DeviceConfig& config) {
    return rule.name + " = " + rule.value(config);
}

}  // namespace

std::string FirstBrokenField(const DeviceConfig& config) {
    for (const Rule& rule : Rules())
        if (!rule.holds(config)) return Describe(rule, config);
    return {};
}

std::vector<std::string> PutBackBrokenChanges(DeviceConfig& config, const DeviceConfig& before) {
    std::vector<std::string> putBack;
    for (const Rule& rule : Rules()) {
        if (rule.same(config, before) || rule.holds(config)) continue;
        putBack.push_back(Describe(rule, config));
        rule.putBack(config, before);
    }
    return putBack;
}

}  // namespace dlv
