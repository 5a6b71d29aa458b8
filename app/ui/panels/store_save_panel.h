#pragma once
// PANEL_STORE_SAVE: saves the meter's present settings under store 0..31
// (the default setup 32 cannot be saved) and renames stores by a right click
// on the list (or the menu key). Both go to the meter at once, each with the
// program's transfer context; one that fails says so (and a silent meter
// marks the link lost). The panel stays open until Close; the names the
// meter took stay in the model.

#include <QDialog>

#include "config/device_config.h"
#include "config/transfer.h"

class QListWidget;

namespace dlv {

class StoreSavePanel final : public QDialog {
  public:
    explicit StoreSavePanel(const StoreNames& stores, QWidget* parent = nullptr);

    // The names as renamed and the store last chosen.
    StoreNames values() const { return stores_; }

    void CB_DeviceSettingsSave();
    // The prompt for a new name of the current store.
    void RenameStore();

  private:
    int currentStore() const;

    StoreNames stores_;
    QListWidget* list_;
};

void OpenStoreSavePanel(QWidget* parent);

}  // namespace dlv
