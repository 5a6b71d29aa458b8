/*
 * Pairs each AccessRights flag with its keyword, in record order. The record image writes the
 * flags in this order, so an entry's position fixes where its flag lies in the files.
 */
#include "config/device_config.h"

namespace dlv {

const std::array<AccessFlagInfo, ACCESS_FLAG_COUNT>& AccessFlagTable() {
    // The table is built on the first call and shared by every caller.
    static const std::array<AccessFlagInfo, ACCESS_FLAG_COUNT> table = {{
        {&AccessRights::meas, "meas"},        {&AccessRights::expr, "expr"},
        {&AccessRights::limConf, "lim:conf"}, {&AccessRights::limEval, "lim:eval"},
        {&AccessRights::prin, "prin"},        {&AccessRights::comp, "comp"},
        {&AccessRights::comm, "comm"},        {&AccessRights::mem, "mem"},
        {&AccessRights::scal, "scal"},        {&AccessRights::dat, "dat"},
        {&AccessRights::envEval, "env:eval"}, {&AccessRights::envConf, "env:conf"},
        {&AccessRights::cont, "cont"},        {&AccessRights::stat, "stat"},
        {&AccessRights::reg, "reg"},          {&AccessRights::date, "date"},
        {&AccessRights::fast, "fast"},        {&AccessRights::cal, "cal"},
        {&AccessRights::manr, "manr"},
    }};
    return table;
}

}  // namespace dlv
