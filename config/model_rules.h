#pragma once
// The rules every field of the model keeps: a field that holds a setting of
// the meter keeps what the setting's row of the driver's table takes
// (hv7418/settings.h: limits, the values of a choice, 0 or 1 of a switch),
// reals also finite; the program's own flags are 0 or 1. A few fields have
// no meaning until the first read-all and may also hold 0 (autoRangeLow/High,
// filterXval, filterDelta, header, selectedCoefficient), as at program start.
//
// A record loaded from a file that breaks a rule is refused whole; a value
// read from the meter that breaks one is not taken (the field keeps its
// earlier value).

#include <string>
#include <vector>

#include "config/device_config.h"

namespace dlv {

// The first field that breaks a rule, as "limits.limitCount = 3"; empty when
// every rule holds.
std::string FirstBrokenField(const DeviceConfig& config);

// Every field that differs between config and before and breaks a rule in
// config is put back to its value in before. Returns the fields put back, in
// record order, as FirstBrokenField names them.
std::vector<std::string> PutBackBrokenChanges(DeviceConfig& config, const DeviceConfig& before);

}  // namespace dlv
