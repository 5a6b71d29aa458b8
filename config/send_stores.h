#pragma once
// The meter's stored setups (0..31, and the default setup 32) and their
// names: recall, save and rename, shared by PANEL_STORE_ACTIVATE,
// PANEL_STORE_SAVE and the write-all.

#include <string>

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

inline constexpr int DEFAULT_STORE = 32;

// The entry text of store n in the store lists: "%d,%s" with the number and
// the name, "Default,%s" for the default setup.
std::string StoreEntryText(const StoreNames& stores, int store);

// Sends storeName[store] as the store's name. The driver turns blanks into
// "_" on the text itself, and the model keeps that form.
hv7418::MeterStatus SendStoreName(TransferContext& context, StoreNames& stores, int store);

// Recalls a stored setup and reads the meter's new state into the model
// (without the logger part). Returns the status of the recall: when the
// meter did not take it (refused, NAK, no answer) nothing is read and the
// model stays; otherwise the read reports its own troubles.
hv7418::MeterStatus ActivateStore(TransferContext& context, int store);
// "*SAV": the meter's present settings into store 0..31.
hv7418::MeterStatus SaveStore(TransferContext& context, int store);
// Gives store 0..32 a new name (at most 10 characters on the meter) and reads
// the name back into storeName[store]: a name the meter or the driver
// refuses leaves the old name there. The status of the name's command (or,
// when that went, of the read-back).
hv7418::MeterStatus RenameStore(TransferContext& context, StoreNames& stores, int store,
                                std::string name);

}  // namespace dlv
