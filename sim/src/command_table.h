#pragma once
// The command table: header patterns and one handler per command.
//
// A pattern is a colon-separated list of keywords written with the short
// form in capitals ("SENSe:FRESistance:RANGe:AUTO"); an input keyword
// matches when it is, without regard to letter case, a beginning of the long
// form at least as long as the short form. A trailing "?" marks a query.

#include <string>
#include <string_view>
#include <vector>

#include "engine.h"

// Returns the error of a parameter helper from the handler.
#define SIM_CHECK(expr)                 \
    do {                                \
        if (int e_ = (expr)) return e_; \
    } while (0)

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

struct CommandSpec {
    const char* pattern;
    Handler handler;
};

using CommandList = std::vector<CommandSpec>;

void addMeasureCommands(CommandList& list);
void addTemperatureCommands(CommandList& list);
void addLimitCommands(CommandList& list);
void addLoggerCommands(CommandList& list);
void addSystemCommands(CommandList& list);
void addStatusCommands(CommandList& list);

// The header matcher, exposed for tests.
bool headerMatches(std::string_view pattern, std::string_view header);
const CommandSpec* findCommand(std::string_view header);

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
int keywordParam(const Call& c, std::size_t i, std::initializer_list<const char*> words, int& out);
int nameParam(const Call& c, std::size_t i, std::string& out);
std::string upper(std::string_view text);
std::string twoDigits(int v);

}  // namespace metersim
