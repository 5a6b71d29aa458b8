#pragma once
// PANEL_STORE_SAVE: saves the meter's present settings under store 0..31
// (the default setup 32 cannot be saved) and renames stores by a right click
// on the list (or the menu key). The panel stays open until Close.

#include <QDialog>

#include "config/device_config.h"
#include "config/transfer.h"

class QListWidget;

namespace dlv {

class StoreSavePanel final : public QDialog {
  public:
    StoreSavePanel(const StoreNames& stores, TransferContext& context, QWidget* parent = nullptr);

    // The names as renamed and the store last chosen.
    StoreNames values() const { return stores_; }

    void CB_DeviceSettingsSave();
    // The prompt for a new name of the current store.
    void RenameStore();

  private:
    int currentStore() const;

    StoreNames stores_;
    TransferContext& context_;
    QListWidget* list_;
};

void OpenStoreSavePanel(QWidget* parent);

}  // namespace dlv
