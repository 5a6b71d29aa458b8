/*
 * Builds the store-list texts and carries store names and setups between the model and the meter.
 * Names go out through the driver and come back: SendStoreName writes the driver's altered text
 * into the model, and RenameStore reads the meter's name back after a pause. ActivateStore
 * refreshes the model with a read only when the recall succeeded.
 */
#include "config/send_stores.h"

#include "hv7418/hv7418.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

std::string StoreEntryText(const StoreNames& stores, int store) {
    const std::string name = stores.storeName[static_cast<std::size_t>(store)].str();
    // Example: store 5 named "Lab" gives "5,Lab"; store 32 gives "Default," followed by its name.
    if (store == DEFAULT_STORE) return "Default," + name;
    return std::to_string(store) + "," + name;
}

MeterStatus SendStoreName(TransferContext& context, StoreNames& stores, int store) {
    // field is a reference, so the assignment below replaces the model's name with the text the
    // driver may have changed.
    auto& field = stores.storeName[static_cast<std::size_t>(store)];
    std::string text = field.str();
    const MeterStatus status = Meter_DefineStoreName(context.handle, store, text);
    field = text;
    return status;
}

MeterStatus ActivateStore(TransferContext& context, int store) {
    const MeterStatus recall = Meter_RecallSetup(context.handle, store);
    if (recall != METER_SUCCESS) return recall;
    // includeLogger 0 reads the settings without the logger part; the read's own result is not
    // returned.
    ReadDeviceState(context, 0);
    return recall;
}

MeterStatus SaveStore(TransferContext& context, int store) {
    return Meter_SaveSetup(context.handle, store);
}

MeterStatus RenameStore(TransferContext& context, StoreNames& stores, int store, std::string name) {
    const MeterStatus defined = Meter_DefineStoreName(context.handle, store, name);
    context.platform.pause(STEP_PAUSE);
    std::string readBack;
    const MeterStatus read = Meter_GetStoreName(context.handle, store, readBack);
    if (read == METER_SUCCESS) stores.storeName[static_cast<std::size_t>(store)] = readBack;
    return defined != METER_SUCCESS ? defined : read;
}

}  // namespace dlv
