#pragma once
// The data-logger block operations that several panels share, and the
// immediate sends of the data-logger configuration panel. Each works on the
// model of the context and sends through the driver; none looks at a driver
// status to decide what to show (a rejected value stays in the model while
// the meter keeps its old setting).
//
//   RefreshCountText         count of the selected block, then "%d(%d)"
//   SelectLoggerBlock        block ring commit (configuration and interactive panel)
//   SelectReadoutBlock       the read-out panel's own block selection
//   RenameSelectedBlock      right click on a block ring
//   ChangeSelectedBlockSize  left click on a count text
//   RefreshBlockStatistics   the four statistic texts, "Cleared" for an empty block

#include <optional>
#include <string>

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

inline constexpr const char* TEXT_CLEARED = "Cleared";
inline constexpr const char* TITLE_CHANGE_LABEL = "Change Label";
inline constexpr const char* TITLE_CHANGE_SIZE = "Change Block Size";
inline constexpr const char* TEXT_SIZE_TOO_SMALL = "Value too small\n\nNo changes were made.";
inline constexpr const char* TEXT_NO_MEMORY_LEFT = "No memory avaible\n\nNo changes were made.";
inline constexpr const char* TITLE_CONFIRM_CLEAR = "Confirm Clear";
inline constexpr const char* TEXT_CONFIRM_CLEAR = "Clear Block?";

// The entry of a block in the rings of the configuration and interactive
// panels: "%d,%s" (number, name).
std::string BlockEntryText(const LoggerSettings& logger, int block);
// "%d(%d)": size and stored count of the selected block.
std::string CountText(const LoggerSettings& logger);

// The stored count of a block, read strictly: a reply that is not a whole
// number 0..20000, or an exchange worth another try, is asked once more. 0
// with count set; 240 (the reply did not read, reply holds it) or the
// driver's status when it still fails, count then unchanged. Only a meter
// that says 0 has an empty block.
hv7418::MeterStatus ReadBlockCount(hv7418::MeterHandle handle, int block, int& count,
                                   std::string& reply);

// Queries the stored count of the selected block into selectedCount (kept
// when the query fails) and rebuilds countText.
void RefreshCountText(TransferContext& context);

// Makes block the selected block on the meter ("DAT:SEL:BLOCK %i") and
// refreshes the count text. Choosing the block already selected does nothing
// and returns false.
bool SelectLoggerBlock(TransferContext& context, int block);
// The read-out panel's selection: "DAT:SEL:BLOC %d", a pause of 0.05 s, the
// count text. False when the block was already selected.
bool SelectReadoutBlock(TransferContext& context, int block);

// Asks for a new name of the selected block (at most 10 characters, blanks
// at both ends removed); sends it, reads the name back into the model.
// False when the answer was empty (Esc) and nothing changed.
bool RenameSelectedBlock(TransferContext& context);

// Asks for a new size of the selected block. Below the stored count, or
// beyond the free memory, a message and no change; otherwise the free memory
// and the size change, the size is sent and the count text rebuilt. True
// when the size changed.
bool ChangeSelectedBlockSize(TransferContext& context);

// The statistics of the selected block into statMinimum .. statDeviation,
// each as number, blank, unit; all four "Cleared" when the meter answers
// "BLOCK EMPTY". A failed query keeps the texts as they were.
void RefreshBlockStatistics(TransferContext& context);

// Asks "Clear Block?"; on yes clears the selected block. Either way the
// count text and the statistics are refreshed.
void ClearSelectedBlock(TransferContext& context);

// The logger state of the model to the meter; the driver's status.
hv7418::MeterStatus SendLoggerState(TransferContext& context);
// The logger switch of a panel: the model takes it, it is sent and the 0.05 s
// pause follows. A send that fails is said once ("7418-Error: Config-Logger
// 231", noted in the context: SentStep) and the model keeps its state. True
// when sent.
bool ApplyLoggerSwitch(TransferContext& context, bool on);
// The filter of a block of the model to the meter (type, every-n count,
// interval, difference); the driver's status.
hv7418::MeterStatus SendBlockFilter(TransferContext& context, int block);
// Puts the logger state, the filters and the selected block of `before` back
// into the model and sends to the meter those that differ from the model's;
// a filter parameter that differs goes back even when its type is not the
// block's (the meter keeps it for when that type is chosen again). Names,
// sizes and contents of the blocks are left as they are. The first
// status other than 0 (the rest is still sent), 0 when all went.
hv7418::MeterStatus RestoreLoggerSettings(TransferContext& context, const LoggerSettings& before);

// Which parameter controls of the configuration panel a filter type shows;
// nullopt for a type outside 0..5 (the visibility stays as it is).
struct FilterParameterVisibility {
    bool interval = false;  // hours, minutes, seconds
    bool everyN = false;
    bool delta = false;
};
std::optional<FilterParameterVisibility> FilterParametersShown(int filterType);

}  // namespace dlv
