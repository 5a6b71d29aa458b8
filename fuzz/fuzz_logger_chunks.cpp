// The data-logger read-out's chunk parsers ("DV?" records with date and time,
// "DA?" values), the year widening of older firmware and the value text
// rewriting, on any reply. The first input byte chooses the parser, the
// firmware kind and the number of records wanted; the rest is the reply.
// Properties: the count returned lies in 0..wanted; exactly the records
// before it are marked read and no record after it is touched; a value is a
// comma-free piece of the reply; dates and times have their fixed shapes; a
// widened year keeps the day and month; rewriting a value text keeps its
// ohms when done twice and lengthens it by one blank at most.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/value_text.h"
#include "fuzz_support.h"
#include "logger/readout.h"

namespace {

constexpr int MAX_WANTED = dlv::VALUE_CHUNK;
constexpr const char* GUARD = "guard";

bool Digits(std::string_view text, std::size_t pos, std::size_t n) {
    for (std::size_t i = pos; i < pos + n; ++i)
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    return true;
}

// "dd.mm.yy" or "dd.mm.yyyy" (width 8 or 10).
bool IsDate(std::string_view d, std::size_t width) {
    return d.size() == width && Digits(d, 0, 2) && d[2] == '.' && Digits(d, 3, 2) && d[5] == '.' &&
           Digits(d, 6, width - 6);
}

bool IsTime(std::string_view t) {
    return t.size() == 11 && Digits(t, 0, 2) && t[2] == ':' && Digits(t, 3, 2) && t[5] == ':' &&
           Digits(t, 6, 2) && t[8] == ':' && Digits(t, 9, 2);
}

bool SameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

void CheckValueText(std::string_view value) {
    std::string once(value);
    const double ohms = dlv::ValueTextToOhms(once);
    FUZZ_CHECK(once.size() <= value.size() + 1);
    std::string twice = once;
    FUZZ_CHECK(SameNumber(dlv::ValueTextToOhms(twice), ohms));
    dlv::FixedText<34> field(value);
    dlv::ValueTextToOhms(field);
    FUZZ_CHECK(field.size() <= field.capacity);
}

void CheckRecords(const std::vector<dlv::ReadoutRecord>& records, int taken, int wanted,
                  std::string_view reply) {
    FUZZ_CHECK(taken >= 0 && taken <= wanted);
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const dlv::ReadoutRecord& r = records[static_cast<std::size_t>(i)];
        if (i >= taken) {
            FUZZ_CHECK(!r.read && r.value == GUARD && r.date.empty() && r.time.empty());
            continue;
        }
        FUZZ_CHECK(r.read && !r.value.empty());
        FUZZ_CHECK(r.value.view().find(',') == std::string_view::npos);
        FUZZ_CHECK(reply.find(r.value.view()) != std::string_view::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned selector = data[0];
    const bool extended = (selector & 1) != 0;
    const int wanted = static_cast<int>((selector >> 2) % MAX_WANTED) + 1;
    const std::string reply = dlvfuzz::Text(data + 1, size - 1);

    // One record more than wanted: the parser must leave it alone.
    std::vector<dlv::ReadoutRecord> records(static_cast<std::size_t>(wanted) + 1);
    for (auto& r : records) r.value = GUARD;

    if ((selector & 2) == 0) {
        const int taken = dlv::ParseDatedChunk(reply, extended, records.data(), wanted);
        CheckRecords(records, taken, wanted, reply);
        for (int i = 0; i < taken; ++i) {
            dlv::ReadoutRecord& r = records[static_cast<std::size_t>(i)];
            FUZZ_CHECK(IsDate(r.date.view(), extended ? 10 : 8) && IsTime(r.time.view()));
            if (!extended) {
                const std::string before = r.date.str();
                dlv::WidenYear(r.date);
                FUZZ_CHECK(IsDate(r.date.view(), 10));
                FUZZ_CHECK(r.date.view().substr(0, 6) == std::string_view(before).substr(0, 6));
                FUZZ_CHECK(r.date.view().substr(8) == std::string_view(before).substr(6));
            }
            CheckValueText(r.value.view());
        }
    } else {
        const int taken = dlv::ParseValueChunk(reply, records.data(), wanted);
        CheckRecords(records, taken, wanted, reply);
        for (int i = 0; i < taken; ++i)
            CheckValueText(records[static_cast<std::size_t>(i)].value.view());
    }

    // Widening any text: either it is left as it was, or only the century is added.
    dlv::FixedText<11> date(std::string_view(reply).substr(0, 12));
    const std::string before = date.str();
    dlv::WidenYear(date);
    FUZZ_CHECK(date.str() == before ||
               (IsDate(before, 8) && IsDate(date.view(), 10) &&
                date.view().substr(0, 6) == std::string_view(before).substr(0, 6)));
    CheckValueText(reply.substr(0, 40));
    return 0;
}
