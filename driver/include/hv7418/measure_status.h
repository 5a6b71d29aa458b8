#pragma once
// Measured-value fetch, status registers, error queue and the two reply
// parsers (resistance with unit word, range name).

#include <string>

#include "hv7418/status.h"

namespace hv7418 {

// Bits of the operation status register ("S:O:C?", "STAT:OPER?").
inline constexpr int METER_OPER_MEASURING = 0x10;     // bit 4: a measurement is running
inline constexpr int METER_OPER_VALUE_READY = 0x100;  // bit 8: a measured value is ready

// Bits of the status byte (serial poll, "*SRE").
inline constexpr int METER_STB_QUESTIONABLE = 0x08;  // bit 3: questionable summary
inline constexpr int METER_STB_REQUEST = 0x40;       // bit 6: the meter requests service
inline constexpr int METER_STB_OPERATION = 0x80;     // bit 7: operation summary

MeterStatus Meter_Initiate(MeterHandle handle);
MeterStatus Meter_FetchValueText(MeterHandle handle, std::string& valueText);
MeterStatus Meter_FetchValue(MeterHandle handle, double& value, std::string& unit);
MeterStatus Meter_Abort(MeterHandle handle);
MeterStatus Meter_GetOperationCondition(MeterHandle handle, int& condition);
// "STAT:OPER?": the operation event register (the meter clears it on reading).
MeterStatus Meter_GetOperationEvent(MeterHandle handle, int& event);
MeterStatus Meter_GetQuestionableStatus(MeterHandle handle, int& eventRegister);
MeterStatus Meter_GetResistanceStatus(MeterHandle handle, int& statusRegister);
MeterStatus Meter_GetEventStatus(MeterHandle handle, int& eventStatus);
int Meter_ReadErrorQueue(MeterHandle handle);
int Meter_CheckDeviceError(MeterHandle handle);
MeterStatus Meter_GetOperationBit0(MeterHandle handle, int& flag);
MeterStatus Meter_SerialPoll(MeterHandle handle, int& statusByte);

// "12.5MOHM" -> 0.0125, "1.5kOhm" -> 1500; no number gives 0.
double Meter_ParseOhmValue(const std::string& text);
// "200MOHM" -> 1 ... "200KOHM" -> 7; anything else 0 (automatic).
int Meter_RangeIndexFromText(const std::string& text);

}  // namespace hv7418
