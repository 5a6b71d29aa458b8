#pragma once
// Conversation tables for the command set: each row is an operation with its
// arguments, the replies the scripted meter gives, and what must come out:
// the lines on the wire (in order, nothing when a check fails), the status,
// the last status and the outputs rendered as text.
//
// Outputs are rendered with show(): values joined with "|", reals in their
// shortest exact form. Rows preset outputs to -99 / "?" so that an output the
// operation leaves unwritten shows up as such.
//
// The rows run under a German locale when the system has one, where a "%f"
// formatted with the user's locale would put a decimal comma on the wire.

#include <charconv>
#include <climits>
#include <clocale>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hv7418/hv7418.h"
#include "scripted_meter.h"

namespace cmdtest {

using hv7418::MeterHandle;
using hv7418::MeterStatus;

inline constexpr int SAME = INT_MIN;  // last status: the same as the status

struct Row {
    using Call = std::function<MeterStatus(MeterHandle, std::string&)>;

    Row(std::string name_, std::vector<std::string> replies_, Call call_,
        std::vector<std::string> lines_, MeterStatus status_ = 0, std::string outputs_ = {},
        int lastStatus_ = SAME)
        : name(std::move(name_)),
          replies(std::move(replies_)),
          call(std::move(call_)),
          lines(std::move(lines_)),
          status(status_),
          outputs(std::move(outputs_)),
          lastStatus(lastStatus_) {}

    std::string name;                  // test name (letters, digits, _)
    std::vector<std::string> replies;  // scripted replies in order
    Call call;                         // runs the operation, renders its outputs
    std::vector<std::string> lines;    // expected on the wire
    MeterStatus status;
    std::string outputs;  // expected rendering of the outputs ("" when none)
    int lastStatus;       // expected last status; SAME: the status
};

inline void put(std::string& s, int v) {
    s += std::to_string(v);
}
inline void put(std::string& s, double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    s.append(buffer, result.ptr);
}
inline void put(std::string& s, const std::string& v) {
    s += v;
}

template <typename... T>
std::string show(const T&... values) {
    std::string s;
    bool first = true;
    ((s += first ? "" : "|", first = false, put(s, values)), ...);
    return s;
}

class ConversationTest : public dlvtest::DriverFixture, public ::testing::WithParamInterface<Row> {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "de_DE.utf8");
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        DriverFixture::TearDown();
    }

    void run() {
        const Row& row = GetParam();
        for (const std::string& r : row.replies) device->replies.push_back(r);
        std::string outputs;
        const MeterStatus status = row.call(handle, outputs);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(hv7418::Meter_LastStatus(), row.lastStatus == SAME ? row.status : row.lastStatus);
        EXPECT_EQ(sent(), row.lines);
        EXPECT_EQ(outputs, row.outputs);
        EXPECT_TRUE(device->replies.empty()) << "replies left unread: " << device->replies.size();
    }
};

// A row whose operation has no outputs.
#define CMD_CALL(...) [](MeterHandle h, std::string&) -> MeterStatus { return __VA_ARGS__; }

inline std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// The measurement getters of more than one table: their queries in order and
// their outputs as one text.
inline const std::vector<std::string> measurementQueries = {
    "SENSE:AVER:TCON?",    "sens:aver:coun? ", "sens:fres:load?", "init:cont?",
    "sour:volt:lim:stat?", "sens:fres:mode?",  "sens:fres:nplc?"};

inline hv7418::MeterStatus getMeasurement(hv7418::MeterHandle h, std::string& out) {
    int avg = -99, count = -99, load = -99, cont = -99, vlim = -99, mode = -99, nplc = -99;
    const hv7418::MeterStatus s =
        hv7418::Meter_GetMeasurementConfig(h, avg, count, load, cont, vlim, mode, nplc);
    out = show(avg, count, load, cont, vlim, mode, nplc);
    return s;
}

inline hv7418::MeterStatus getRange(hv7418::MeterHandle h, std::string& out) {
    int range = -99;
    const hv7418::MeterStatus s = hv7418::Meter_GetRange(h, range);
    out = show(range);
    return s;
}

inline hv7418::MeterStatus getMath(hv7418::MeterHandle h, std::string& out) {
    int function = -99, resolution = -99;
    double reference = -99;
    const hv7418::MeterStatus s = hv7418::Meter_GetMathConfig(h, function, reference, resolution);
    out = show(function, reference, resolution);
    return s;
}

}  // namespace cmdtest
