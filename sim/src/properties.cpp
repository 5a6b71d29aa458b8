// Properties: the set command and the query of a setting that the meter
// stores and reports as it is, run from the row that describes it.

#include "command_table.h"

#include <type_traits>

namespace metersim {

namespace {

// Bounds come from the index kind: blocks 0..31, stores 0..32, coefficients 1..10. Index::None
// reads nothing, returns 0 and leaves out as it was.
int indexParam(const Call& c, std::size_t at, Index index, int& out) {
    switch (index) {
        case Index::Block:
            return intParam(c, at, 0, BLOCK_COUNT - 1, out);
        case Index::Store:
            return intParam(c, at, 0, STORE_COUNT - 1, out);
        case Index::Coefficient:
            return intParam(c, at, 1, COEFF_COUNT, out);
        case Index::None:
            break;
    }
    return 0;
}

// The field's type chooses the readValue overload, and for an int field the row's kind then
// chooses the parser.
int readValue(const Property& p, const Call& c, std::size_t at, bool& out) {
    (void)p;
    return boolParam(c, at, out);
}

int readValue(const Property& p, const Call& c, std::size_t at, int& out) {
    switch (p.kind) {
        case Kind::Flag:
            return boolParam(c, at, out);
        case Kind::Keyword:
            return keywordParam(c, at, p.words, out);
        case Kind::Range:
            return rangeParam(c, at, out);
        default:
            // Integer rows, and any other kind that reaches here, use the first limits entry,
            // which is stored as doubles and converted back to int.
            return intParam(c, at, static_cast<int>(p.limits[0].lo),
                            static_cast<int>(p.limits[0].hi), out);
    }
}

int readValue(const Property& p, const Call& c, std::size_t at, double& out) {
    const Limits& l = p.limits[0];
    // The unit of the first limits entry is passed along with its bounds.
    return realParam(c, at, l.lo, l.hi, out, l.unit);
}

int readValue(const Property& p, const Call& c, std::size_t at, std::string& out) {
    (void)p;
    return nameParam(c, at, out);
}

// Reads every value before any is stored.
template <std::size_t N>
int readValue(const Property& p, const Call& c, std::size_t at, std::array<int, N>& out) {
    // Value i is at parameter at + i and uses limits entry i, so the row needs one limits entry
    // per element.
    std::array<int, N> v{};
    for (std::size_t i = 0; i < N; ++i) {
        const Limits& l = p.limits[i];
        SIM_CHECK(intParam(c, at + i, static_cast<int>(l.lo), static_cast<int>(l.hi), v[i]));
    }
    out = v;
    return 0;
}

template <std::size_t N>
int readValue(const Property& p, const Call& c, std::size_t at, std::array<double, N>& out) {
    // Same layout as the int version: one parameter and one limits entry per element.
    std::array<double, N> v{};
    for (std::size_t i = 0; i < N; ++i) {
        const Limits& l = p.limits[i];
        SIM_CHECK(realParam(c, at + i, l.lo, l.hi, v[i], l.unit));
    }
    out = v;
    return 0;
}

template <typename T>
constexpr std::size_t valueCount() {
    if constexpr (std::is_same_v<T, std::array<int, 3>> ||
                  std::is_same_v<T, std::array<double, 3>>) {
        return 3;
    } else if constexpr (std::is_same_v<T, std::array<double, 4>>) {
        return 4;
    } else {
        return 1;
    }
}

std::string writeValue(const Property& p, bool v) {
    (void)p;
    return v ? "1" : "0";
}

std::string writeValue(const Property& p, int v) {
    switch (p.kind) {
        case Kind::Keyword:
            // The stored value indexes replies directly, so replies must have an entry for every
            // value a keyword can store.
            return p.replies[static_cast<std::size_t>(v)];
        case Kind::Range:
            return rangeWord(v);
        default:
            return std::to_string(v);
    }
}

std::string writeValue(const Property& p, double v) {
    // Ohms rows use formatOhms; other reals get fixed decimals followed by the first limits unit.
    if (p.kind == Kind::Ohms) return formatOhms(v);
    return formatFixed(v, p.decimals) + p.limits[0].unit;
}

std::string writeValue(const Property& p, const std::string& v) {
    (void)p;
    return v;
}

template <std::size_t N>
std::string writeValue(const Property& p, const std::array<int, N>& v) {
    (void)p;
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ",";
        // Int arrays are written as comma-separated twoDigits fields.
        out += twoDigits(v[i]);
    }
    return out;
}

template <std::size_t N>
std::string writeValue(const Property& p, const std::array<double, N>& v) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i) out += ",";
        // Element i is written with the row's decimals and the unit of limits entry i.
        out += formatFixed(v[i], p.decimals) + p.limits[i].unit;
    }
    return out;
}

}  // namespace

int setProperty(const Property& p, Engine& e, Call& c) {
    // The lambda receives a copy of the row's field accessor; T is the type that accessor returns
    // a reference to.
    return std::visit(
        [&](auto field) -> int {
            using T = std::remove_reference_t<decltype(field(e, 0))>;
            if constexpr (std::is_same_v<T, std::string>) {
                // A string row marked orEmpty accepts no parameters and clears the field before
                // the parameter count is checked.
                if (p.emptyAllowed && c.params.empty()) {
                    field(e, 0).clear();
                    return 0;
                }
            }
            bool indexed = p.index != Index::None;
            // The count adds one for the index: an indexed int row needs 2 parameters and an
            // unindexed double quadruple needs 4.
            SIM_CHECK(paramCount(c, valueCount<T>() + (indexed ? 1 : 0)));
            // A name comes before the index, every other value after it.
            bool nameFirst = p.kind == Kind::Name;
            // For a name the value is at 0 and the index at 1; otherwise the index is at 0 and the
            // value starts at 1, or at 0 without an index.
            std::size_t valueAt = indexed && !nameFirst ? 1 : 0;
            std::size_t indexAt = nameFirst ? 1 : 0;
            int index = 0;
            T value{};
            // Parameters are read in the order they appear.
            if (nameFirst) SIM_CHECK(readValue(p, c, valueAt, value));
            if (indexed) SIM_CHECK(indexParam(c, indexAt, p.index, index));
            if (!nameFirst) SIM_CHECK(readValue(p, c, valueAt, value));
            // The field is written only after the value and the index have both been read, and the
            // after hook then runs with that index.
            field(e, index) = std::move(value);
            if (p.after) p.after(e, index);
            return 0;
        },
        p.field);
}

int queryProperty(const Property& p, Engine& e, Call& c) {
    int index = 0;
    // Queries take only the index parameter, and only when the row is indexed.
    if (p.index != Index::None) {
        SIM_CHECK(paramCount(c, 1));
        SIM_CHECK(indexParam(c, 0, p.index, index));
    }
    std::visit([&](auto field) { c.answer(writeValue(p, field(e, index))); }, p.field);
    return 0;
}

// --- rows

Property Property::of(Index i) const {
    // Each modifier returns a changed copy and leaves the row it was called on unchanged, so
    // modifiers can be chained.
    Property p = *this;
    p.index = i;
    return p;
}
Property Property::setOnly() const {
    Property p = *this;
    p.access = Access::SetOnly;
    return p;
}
Property Property::queryOnly() const {
    Property p = *this;
    p.access = Access::QueryOnly;
    return p;
}
Property Property::orEmpty() const {
    Property p = *this;
    p.emptyAllowed = true;
    return p;
}
Property Property::then(void (*hook)(Engine&, int)) const {
    Property p = *this;
    p.after = hook;
    return p;
}

namespace rows {

Property flag(const char* pattern, FieldOf<bool> field) {
    // Rows are aggregate-initialised as pattern, field, kind, limits, words, replies and, for
    // real, decimals.
    return {pattern, field, Kind::Flag, {}, {}, {}};
}
Property flag(const char* pattern, FieldOf<int> field) {
    return {pattern, field, Kind::Flag, {}, {}, {}};
}
Property integer(const char* pattern, FieldOf<int> field, int lo, int hi) {
    // The bounds are stored as doubles in a single limits entry with no unit.
    return {pattern, field, Kind::Integer, {{double(lo), double(hi)}}, {}, {}};
}
Property keyword(const char* pattern, FieldOf<int> field, std::vector<const char*> words,
                 std::vector<const char*> replies) {
    // words and replies are stored as given; writeValue indexes replies by the stored value.
    return {pattern, field, Kind::Keyword, {}, std::move(words), std::move(replies)};
}
Property range(const char* pattern, FieldOf<int> field) {
    return {pattern, field, Kind::Range, {}, {}, {}};
}
Property real(const char* pattern, FieldOf<double> field, Limits limits, int decimals) {
    return {pattern, field, Kind::Real, {limits}, {}, {}, decimals};
}
Property ohms(const char* pattern, FieldOf<double> field, double limit) {
    // Accepts -limit..limit with the unit "OHM"; queries format through formatOhms rather than
    // this unit.
    return {pattern, field, Kind::Ohms, {{-limit, limit, "OHM"}}, {}, {}};
}
Property name(const char* pattern, FieldOf<std::string> field) {
    return {pattern, field, Kind::Name, {}, {}, {}};
}
Property reals(const char* pattern, FieldOf<std::array<double, 3>> field,
               std::vector<Limits> limits) {
    return {pattern, field, Kind::Reals, std::move(limits), {}, {}};
}
Property reals(const char* pattern, FieldOf<std::array<double, 4>> field,
               std::vector<Limits> limits) {
    return {pattern, field, Kind::Reals, std::move(limits), {}, {}};
}
Property interval(const char* pattern, FieldOf<std::array<int, 3>> field) {
    // The three fields accept 0..99, 0..59 and 0..59.
    return {pattern, field, Kind::Interval, {{0, 99}, {0, 59}, {0, 59}}, {}, {}};
}

}  // namespace rows

}  // namespace metersim
