/*
 * Checks each field of a DeviceConfig against a validity rule, and either reports the first field
 * that breaks one or undoes changed fields that break one. BuildRules assembles an ordered list of
 * Rule objects, once on the first call to Rules. Each Rule bundles accessors for one field: a
 * validity test, a text form, an equality test and a copy-back. Most tests ask the driver's
 * setting table whether it takes the value, while the program's own flags must be 0 or 1.
 * FirstBrokenField and PutBackBrokenChanges walk that same list, so their reports follow its
 * order.
 */
#include "config/model_rules.h"

#include <cmath>
#include <functional>

#include "hv7418/settings.h"
#include "hv7418/textnum.h"

namespace dlv {

namespace {

namespace tn = hv7418::textnum;
using hv7418::Setting;

// One field's rule: holds decides validity, value formats the field for messages, same compares it
// between two configs, and putBack copies it from one config into another.
struct Rule {
    std::string name;
    std::function<bool(const DeviceConfig&)> holds;
    std::function<std::string(const DeviceConfig&)> value;
    std::function<bool(const DeviceConfig&, const DeviceConfig&)> same;
    std::function<void(DeviceConfig&, const DeviceConfig&)> putBack;
};

// A Field returns a mutable reference into a config, so one accessor serves reading, comparing and
// writing back.
template <typename T>
using Field = std::function<T&(DeviceConfig&)>;

template <typename T>
T Read(const Field<T>& at, const DeviceConfig& c) {
    // The cast lets a mutable accessor read a const config; writes happen only through putBack,
    // which receives a non-const target.
    return at(const_cast<DeviceConfig&>(c));  // read only
}

// A rule over one field; holds(value) decides.
template <typename T>
Rule MakeRule(std::string name, Field<T> at, std::function<bool(T)> holds) {
    Rule r;
    r.name = std::move(name);
    r.holds = [at, holds](const DeviceConfig& c) { return holds(Read(at, c)); };
    r.value = [at](const DeviceConfig& c) {
        // Doubles print with %g and ints with %d, so a reference of 0.5 shows as "0.5" and a count
        // of 3 as "3".
        if constexpr (std::is_same_v<T, double>)
            return tn::format("%g", Read(at, c));
        else
            return tn::format("%d", Read(at, c));
    };
    r.same = [at](const DeviceConfig& a, const DeviceConfig& b) {
        const T x = Read(at, a);
        const T y = Read(at, b);
        // Two NaNs compare unequal with ==, so without this check an unchanged NaN would count as
        // a change.
        if constexpr (std::is_same_v<T, double>)
            if (std::isnan(x) && std::isnan(y)) return true;
        return x == y;
    };
    r.putBack = [at](DeviceConfig& to, const DeviceConfig& from) { at(to) = Read(at, from); };
    return r;
}

// A field that holds a setting of the meter keeps what the setting's row of
// the driver's table takes (its limits, the values of a choice, 0 or 1 of a
// switch); zeroToo: 0 holds as well (no meaning before the first read-all).
Rule Takes(std::string name, Field<int> at, Setting id, bool zeroToo = false) {
    return MakeRule<int>(std::move(name), std::move(at), [=](int v) {
        // zeroToo is tested first, so 0 passes even when the table would not take it.
        return (zeroToo && v == 0) || hv7418::Meter_SettingTakes(id, v);
    });
}
Rule TakesReal(std::string name, Field<double> at, Setting id, bool zeroToo = false) {
    return MakeRule<double>(std::move(name), std::move(at), [=](double v) {
        // isfinite is tested before anything else, so a NaN or infinite field fails even with
        // zeroToo.
        return std::isfinite(v) && ((zeroToo && v == 0.0) || hv7418::Meter_SettingTakes(id, v));
    });
}
// A flag the program keeps for itself.
Rule Flag(std::string name, Field<int> at) {
    return MakeRule<int>(std::move(name), std::move(at), [](int v) { return v == 0 || v == 1; });
}

std::string Indexed(const char* name, int i) {
    return tn::format("%s[%d]", name, i);
}

std::vector<Rule> BuildRules() {
    std::vector<Rule> r;
    r.push_back(Flag("identity.extendedFirmware",
                     [](DeviceConfig& c) -> int& { return c.identity.extendedFirmware; }));

    using M = MeasurementSettings;
    // m turns a pointer to an int member of MeasurementSettings into a Field over the config's
    // measurement; li, p, ro and ti do the same for the other groups.
    auto m = [](int M::*f) { return [f](DeviceConfig& c) -> int& { return c.measurement.*f; }; };
    r.push_back(Takes("measurement.range", m(&M::range), Setting::Range));
    r.push_back(
        Takes("measurement.autoRangeLow", m(&M::autoRangeLow), Setting::AutoRangeLow, true));
    r.push_back(
        Takes("measurement.autoRangeHigh", m(&M::autoRangeHigh), Setting::AutoRangeHigh, true));
    {
        // The upper automatic range lies above the lower one (once both are known).
        Rule pair = r.back();
        // The copy keeps autoRangeHigh's value, same and putBack, so a broken pair is reported
        // with autoRangeHigh's value and only autoRangeHigh is put back. Example: before has low 2
        // and high 6, and config has low 5 and high 3; this rule finds high changed and 3 not
        // above 5, so it restores high to 6 and leaves low to its own rule.
        pair.holds = [](const DeviceConfig& c) {
            const M& x = c.measurement;
            // Zero in either limit means not yet read, so the order is enforced only once both
            // limits are nonzero.
            return x.autoRangeLow == 0 || x.autoRangeHigh == 0 || x.autoRangeHigh > x.autoRangeLow;
        };
        pair.name = "measurement.autoRangeHigh (not above autoRangeLow)";
        r.push_back(pair);
    }
    r.push_back(Takes("measurement.load", m(&M::load), Setting::LoadType));
    r.push_back(Takes("measurement.continuous", m(&M::continuous), Setting::Continuous));
    r.push_back(Takes("measurement.averageCount", m(&M::averageCount), Setting::AveragingCount));
    r.push_back(Takes("measurement.averageMode", m(&M::averageMode), Setting::AveragingMode));
    r.push_back(Takes("measurement.resolution", m(&M::resolution), Setting::Resolution));
    r.push_back(
        Takes("measurement.voltageLimit20mV", m(&M::voltageLimit20mV), Setting::VoltageLimit));
    r.push_back(Takes("measurement.nplcSetting", m(&M::nplcSetting), Setting::IntegrationTime));
    r.push_back(
        Takes("measurement.measureSequence", m(&M::measureSequence), Setting::MeasuringMode));
    r.push_back(Takes("measurement.mathExpression", m(&M::mathExpression), Setting::MathFunction));
    r.push_back(TakesReal(
        "measurement.referenceValue",
        [](DeviceConfig& c) -> double& { return c.measurement.referenceValue; },
        Setting::ReferenceValue));

    r.push_back(Takes(
        "logger.loggerOn", [](DeviceConfig& c) -> int& { return c.logger.loggerOn; },
        Setting::LoggerState));
    using L = LoggerSettings;
    using IntBlocks = std::array<int, LOGGER_BLOCKS>;
    auto block = [](IntBlocks L::*f, int i) {
        return
            [f, i](DeviceConfig& c) -> int& { return (c.logger.*f)[static_cast<std::size_t>(i)]; };
    };
    // Each logger block gets its own seven rules with indexed names such as
    // "logger.filterType[0]", all of block 0 before block 1.
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        r.push_back(
            Takes(Indexed("logger.filterType", i), block(&L::filterType, i), Setting::FilterType));
        r.push_back(Takes(Indexed("logger.filterXval", i), block(&L::filterXval, i),
                          Setting::FilterEveryN, true));
        r.push_back(Takes(Indexed("logger.filterYtimeHours", i), block(&L::filterYtimeHours, i),
                          Setting::FilterHours));
        r.push_back(Takes(Indexed("logger.filterYtimeMinutes", i), block(&L::filterYtimeMinutes, i),
                          Setting::FilterMinutes));
        r.push_back(Takes(Indexed("logger.filterYtimeSeconds", i), block(&L::filterYtimeSeconds, i),
                          Setting::FilterSeconds));
        r.push_back(TakesReal(
            Indexed("logger.filterDelta", i),
            [i](DeviceConfig& c) -> double& {
                return c.logger.filterDelta[static_cast<std::size_t>(i)];
            },
            Setting::FilterDelta, true));
        r.push_back(
            Takes(Indexed("logger.blockSize", i), block(&L::blockSize, i), Setting::BlockSize));
    }
    r.push_back(Takes(
        "logger.selectedBlock", [](DeviceConfig& c) -> int& { return c.logger.selectedBlock; },
        Setting::LoggerBlock));
    // The values stored in a block: at most a block's size.
    r.push_back(Takes(
        "logger.selectedCount", [](DeviceConfig& c) -> int& { return c.logger.selectedCount; },
        Setting::BlockSize));

    r.push_back(Takes(
        "envelope.envelopeOn", [](DeviceConfig& c) -> int& { return c.envelope.envelopeOn; },
        Setting::EnvelopeState));

    using Lim = LimitSettings;
    auto li = [](int Lim::*f) { return [f](DeviceConfig& c) -> int& { return c.limits.*f; }; };
    auto lr = [](double Lim::*f) {
        return [f](DeviceConfig& c) -> double& { return c.limits.*f; };
    };
    r.push_back(Takes("limits.limitCheckOn", li(&Lim::limitCheckOn), Setting::LimitCheckState));
    r.push_back(Takes("limits.limitRel", li(&Lim::limitRel), Setting::LimitRelative));
    r.push_back(Takes("limits.limitFault", li(&Lim::limitFault), Setting::FaultMode));
    r.push_back(Takes("limits.limitCount", li(&Lim::limitCount), Setting::LimitCount));
    // All four limit values share the LimitValue row, so each is checked alone; nothing here
    // orders over, high, low and under against each other.
    r.push_back(TakesReal("limits.overLimit", lr(&Lim::overLimit), Setting::LimitValue));
    r.push_back(TakesReal("limits.highLimit", lr(&Lim::highLimit), Setting::LimitValue));
    r.push_back(TakesReal("limits.lowLimit", lr(&Lim::lowLimit), Setting::LimitValue));
    r.push_back(TakesReal("limits.underLimit", lr(&Lim::underLimit), Setting::LimitValue));

    using P = MeterPrinterSettings;
    auto p = [](int P::*f) { return [f](DeviceConfig& c) -> int& { return c.printer.*f; }; };
    r.push_back(Takes("printer.printing", p(&P::printing), Setting::Printing));
    r.push_back(Takes("printer.printTime", p(&P::printTime), Setting::PrintItem));
    r.push_back(Takes("printer.printNumber", p(&P::printNumber), Setting::PrintItem));
    r.push_back(Takes("printer.printDate", p(&P::printDate), Setting::PrintItem));
    r.push_back(Takes("printer.printTemperature", p(&P::printTemperature), Setting::PrintItem));
    r.push_back(Takes("printer.printLabel", p(&P::printLabel), Setting::PrintItem));
    r.push_back(Takes("printer.header", p(&P::header), Setting::PrintHeader, true));
    r.push_back(Takes("printer.tdstHours", p(&P::tdstHours), Setting::PrintHours));
    r.push_back(Takes("printer.tdstMinutes", p(&P::tdstMinutes), Setting::PrintMinutes));
    r.push_back(Takes("printer.tdstSeconds", p(&P::tdstSeconds), Setting::PrintSeconds));

    using R = ReadoutSelection;
    auto ro = [](int R::*f) { return [f](DeviceConfig& c) -> int& { return c.readout.*f; }; };
    r.push_back(Flag("readout.allValues", ro(&R::allValues)));
    r.push_back(Flag("readout.valuesOnly", ro(&R::valuesOnly)));
    r.push_back(Flag("readout.statistics", ro(&R::statistics)));
    r.push_back(Takes("readout.fromMemory", ro(&R::fromMemory), Setting::RecordNumber, true));
    r.push_back(Takes("readout.toMemory", ro(&R::toMemory), Setting::RecordNumber, true));

    using T = TempCompSettings;
    auto ti = [](int T::*f) { return [f](DeviceConfig& c) -> int& { return c.tempComp.*f; }; };
    auto tr = [](double T::*f) {
        return [f](DeviceConfig& c) -> double& { return c.tempComp.*f; };
    };
    r.push_back(Takes("tempComp.tcOn", ti(&T::tcOn), Setting::TempCompState));
    r.push_back(Takes("tempComp.sensor", ti(&T::sensor), Setting::TempSource));
    r.push_back(TakesReal("tempComp.referenceTemperature", tr(&T::referenceTemperature),
                          Setting::ReferenceTemperature));
    r.push_back(TakesReal("tempComp.manualTemperature", tr(&T::manualTemperature),
                          Setting::ManualTemperature));
    r.push_back(Takes("tempComp.selectedCoefficient", ti(&T::selectedCoefficient),
                      Setting::CoefficientNumber, true));
    // The coefficients are indexed from 1 to TEMP_COEFFICIENTS, so element 0 of the coefficient
    // array has no rule.
    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n)
        r.push_back(Takes(
            Indexed("tempComp.coefficient", n),
            [n](DeviceConfig& c) -> int& {
                return c.tempComp.coefficient[static_cast<std::size_t>(n)];
            },
            Setting::CoefficientValue));
    // Two signal values of the input, then the two temperatures they map to.
    auto scaling = [&r](const char* name, std::array<double, 4> T::*f, Setting signal) {
        // Each call appends four rules: indices 0 and 1 use the input's signal row, and 2 and 3
        // use the ScaledTemperature row.
        for (int k = 0; k < 4; ++k) {
            Field<double> at = [f, k](DeviceConfig& c) -> double& {
                return (c.tempComp.*f)[static_cast<std::size_t>(k)];
            };
            r.push_back(
                TakesReal(Indexed(name, k), at, k < 2 ? signal : Setting::ScaledTemperature));
        }
    };
    scaling("tempComp.voltageScaling", &T::voltageScaling, Setting::VoltageInput);
    scaling("tempComp.currentScaling", &T::currentScaling, Setting::CurrentInput);
    for (int k = 0; k < 3; ++k)
        r.push_back(TakesReal(
            Indexed("tempComp.pt100Scaling", k),
            [k](DeviceConfig& c) -> double& {
                return c.tempComp.pt100Scaling[static_cast<std::size_t>(k)];
            },
            Setting::Pt100Scaling));

    r.push_back(Takes(
        "stores.selectedStore", [](DeviceConfig& c) -> int& { return c.stores.selectedStore; },
        Setting::StoreNumber));

    // One rule per entry of AccessFlagTable, named "access." followed by the entry's keyword; the
    // flag is a pointer to an int member of the access settings.
    for (const AccessFlagInfo& info : AccessFlagTable()) {
        const auto flag = info.flag;
        r.push_back(Takes(
            std::string("access.") + info.keyword,
            [flag](DeviceConfig& c) -> int& { return c.access.*flag; }, Setting::AccessRight));
    }
    return r;
}

const std::vector<Rule>& Rules() {
    // A function-local static builds the list once, on the first call; later calls return the same
    // list.
    static const std::vector<Rule> rules = BuildRules();
    return rules;
}

std::string Describe(const Rule& rule, const DeviceConfig& config) {
    // Example: a rule named "limits.limitCount" whose field holds 3 describes itself as
    // "limits.limitCount = 3".
    return rule.name + " = " + rule.value(config);
}

}  // namespace

std::string FirstBrokenField(const DeviceConfig& config) {
    // Only the first failure in BuildRules order is returned, so a config with several broken
    // fields names just the earliest.
    for (const Rule& rule : Rules())
        if (!rule.holds(config)) return Describe(rule, config);
    return {};
}

std::vector<std::string> PutBackBrokenChanges(DeviceConfig& config, const DeviceConfig& before) {
    std::vector<std::string> putBack;
    for (const Rule& rule : Rules()) {
        // Unchanged fields are skipped even when they break a rule, so values that were already
        // invalid in before are neither reported nor touched.
        if (rule.same(config, before) || rule.holds(config)) continue;
        putBack.push_back(Describe(rule, config));
        // Restoring happens during the walk, so later rules see the values already put back.
        // Example: before has high 6 and config has high 9, which the table refuses; the high rule
        // restores 6, and the pair rule then finds high unchanged and skips it.
        rule.putBack(config, before);
    }
    return putBack;
}

}  // namespace dlv
