#pragma once
// The rules every field of the model keeps: flags 0 or 1, indexes within
// their lists, numbers within the ranges the meter takes, reals finite, two
// or four limits. A few fields have no meaning until the first read-all and
// may also hold 0 (autoRangeLow/High, filterXval, filterDelta, header,
// selectedCoefficient), as at program start.
//
// A record loaded from a file that breaks a rule is refused whole; a value
// read from the meter that breaks one is not taken (the field keeps its
// earlier value).

#include <string>
#include <vector>

#include "config/device_config.h"

namespace dlv {

// Resistances (limits, reference value, PT100 scaling) are kept within this
// magnitude, so a number never turns into a literal of hundreds of digits.
inline constexpr double MAX_REAL_MAGNITUDE = 1e9;

// The first field that breaks a rule, as "limits.limitCount = 3"; empty when
// every rule holds.
std::string FirstBrokenField(const DeviceConfig& config);

// Every field that differs between config and before and breaks a rule in
// config is put back to its value in before. Returns the fields put back, in
// record order, as FirstBrokenField names them.
std::vector<std::string> PutBackBrokenChanges(DeviceConfig& config, const DeviceConfig& before);

}  // namespace dlv
