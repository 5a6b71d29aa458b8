#pragma once
// The command table: header patterns, each with a handler or a property.
//
// A pattern is a colon-separated list of keywords written with the short
// form in capitals ("SENSe:FRESistance:RANGe:AUTO"); an input keyword
// matches when it is, without regard to letter case, a beginning of the long
// form at least as long as the short form. A trailing "?" marks a query.
//
// Most commands only store a setting and report it: those are properties,
// rows of data (pattern, field, kind, limits, reply form) from which the
// table makes the set command and its query. Handlers are code for the
// commands that do more.

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine.h"

// Returns the error of a parameter helper from the handler.
#define SIM_CHECK(expr)                 \
    do {                                \
        if (int e_ = (expr)) return e_; \
    } while (0)

// The field of a property: an expression on the meter `e` ("s.limitOn").
#define FIELD(expr)                \
    [](Engine & e, int) -> auto& { \
        return e.expr;             \
    }
// The field of a property of a logger block, the block named by the command.
#define BLOCK_FIELD(member)                                  \
    [](Engine & e, int b) -> auto& {                         \
        return e.blocks[static_cast<std::size_t>(b)].member; \
    }

namespace metersim {

struct Call {
    std::vector<std::string> params;  // split at commas, blanks trimmed
    std::string reply;                // a query's answer
    bool replied = false;

    void answer(std::string text) {
        reply = std::move(text);
        replied = true;
    }
};

// Returns 0 or a ScpiError.
using Handler = int (*)(Engine&, Call&);

// --- properties

// Where a property's value lives, given the meter and the block, store or
// coefficient the command names (unused without one).
template <typename T>
using FieldOf = T& (*)(Engine&, int index);
using Field = std::variant<FieldOf<bool>, FieldOf<int>, FieldOf<double>, FieldOf<std::string>,
                           FieldOf<std::array<int, 3>>, FieldOf<std::array<double, 3>>,
                           FieldOf<std::array<double, 4>>>;

// How a value reads and how the meter writes it.
enum class Kind {
    Flag,      // ON, OFF, 1, 0; answered "1" or "0"
    Integer,   // a whole number within its limits
    Keyword,   // one of `words` (short form in capitals); answered with `replies`
    Range,     // a range word ("2OHM"), answered the same way
    Real,      // a number within its limits, answered with `decimals` and its unit
    Ohms,      // a resistance within its limits, unit OHM allowed; answered with
               // five significant digits in the unit its size calls for
    Name,      // up to ten printable characters
    Reals,     // several numbers, each within its own limits; answered like Real
    Interval,  // hours, minutes, seconds (0..99, 0..59, 0..59); answered "01,05,09"
};

// The block, store or coefficient a property belongs to, named by the
// command before the value (after it for a name) and by the query alone.
enum class Index { None, Block, Store, Coefficient };

enum class Access { Both, SetOnly, QueryOnly };

struct Limits {
    double lo = 0.0;
    double hi = 0.0;
    const char* unit = "";  // a unit the number may carry; the reply writes it
};

struct Property {
    const char* pattern;  // the set command; the query adds "?"
    Field field;
    Kind kind;
    std::vector<Limits> limits;  // one per value
    std::vector<const char*> words;
    std::vector<const char*> replies;
    int decimals = 6;
    Index index = Index::None;
    Access access = Access::Both;
    bool emptyAllowed = false;  // no parameter at all sets the empty name
    // What else a set command does once the value is stored.
    void (*after)(Engine&, int index) = nullptr;

    Property of(Index i) const;
    Property setOnly() const;
    Property queryOnly() const;
    Property orEmpty() const;
    Property then(void (*hook)(Engine&, int)) const;
};

// Runs a property's set command or its query.
int setProperty(const Property& p, Engine& e, Call& c);
int queryProperty(const Property& p, Engine& e, Call& c);

// The property rows by kind.
namespace rows {
Property flag(const char* pattern, FieldOf<bool> field);
Property flag(const char* pattern, FieldOf<int> field);
Property integer(const char* pattern, FieldOf<int> field, int lo, int hi);
Property keyword(const char* pattern, FieldOf<int> field, std::vector<const char*> words,
                 std::vector<const char*> replies);
Property range(const char* pattern, FieldOf<int> field);
Property real(const char* pattern, FieldOf<double> field, Limits limits, int decimals);
Property ohms(const char* pattern, FieldOf<double> field, double limit);
Property name(const char* pattern, FieldOf<std::string> field);
Property reals(const char* pattern, FieldOf<std::array<double, 3>> field,
               std::vector<Limits> limits);
Property reals(const char* pattern, FieldOf<std::array<double, 4>> field,
               std::vector<Limits> limits);
Property interval(const char* pattern, FieldOf<std::array<int, 3>> field);
}  // namespace rows

// --- the table

struct CommandSpec {
    const char* pattern;
    Handler handler;
};

struct CommandList {
    std::vector<CommandSpec> handlers;
    std::vector<Property> properties;
};

void addMeasureCommands(CommandList& list);
void addTemperatureCommands(CommandList& list);
void addLimitCommands(CommandList& list);
void addLoggerCommands(CommandList& list);
void addSystemCommands(CommandList& list);
void addStatusCommands(CommandList& list);

// --- parameter helpers: 0 or a ScpiError
int paramCount(const Call& c, std::size_t n);  // exactly n
int intParam(const Call& c, std::size_t i, int lo, int hi, int& out);
int realParam(const Call& c, std::size_t i, double lo, double hi, double& out,
              std::string_view allowedSuffix = {});
int boolParam(const Call& c, std::size_t i, bool& out);
// The same into a flag held as 0 or 1.
int boolParam(const Call& c, std::size_t i, int& out);
// Index of the keyword the parameter matches ("ON"/"OFF" style short/long
// patterns as in headers), or ERR_ILLEGAL_VALUE.
int keywordParam(const Call& c, std::size_t i, const std::vector<const char*>& words, int& out);
int rangeParam(const Call& c, std::size_t i, int& out);
int nameParam(const Call& c, std::size_t i, std::string& out);
std::string upper(std::string_view text);
std::string twoDigits(int v);

}  // namespace metersim
