#pragma once
// PANEL_STORE_ACTIVATE: the 33 stored setups of the meter (0..31 and the
// default setup); OK recalls the chosen one and reads the meter's new state
// into the model.

#include <QDialog>

#include "config/device_config.h"

class QListWidget;

namespace dlv {

class StoreActivatePanel final : public QDialog {
  public:
    explicit StoreActivatePanel(const StoreNames& stores, QWidget* parent = nullptr);

    // The chosen store number, 0..32.
    int chosenStore() const;

  private:
    QListWidget* list_;
};

// The list of both store panels: entry n is StoreEntryText(n) with the value
// n; the current entry is selectedStore.
QListWidget* MakeStoreList(QWidget* parent, const char* name, const StoreNames& stores);

// The menu entry (and the interactive panel's device-settings button).
void OpenStoreActivatePanel(QWidget* parent);

}  // namespace dlv
