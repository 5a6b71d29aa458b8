#include "cmd_common.h"

namespace hv7418::cmd {

std::vector<std::string_view> splitFields(std::string_view reply) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = reply.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(reply.substr(start));
            return fields;
        }
        fields.push_back(reply.substr(start, comma - start));
        start = comma + 1;
    }
}

void fieldInt(const std::vector<std::string_view>& fields, size_t i, int& out) {
    if (i < fields.size()) out = textnum::leadingInt(fields[i]);
}

void fieldReal(const std::vector<std::string_view>& fields, size_t i, double& out) {
    if (i < fields.size()) out = textnum::leadingReal(fields[i]);
}

}  // namespace hv7418::cmd
