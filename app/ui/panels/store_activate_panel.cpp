/*
 * Lets the user pick one stored meter setup and recall it. MakeStoreList builds the list that both
 * store panels use, and each entry carries its store number as item data. OpenStoreActivatePanel
 * runs the dialog, records the choice as the selected store and asks the meter through Link() to
 * activate it. A meter failure restores the earlier selection and reports. On success it announces
 * the replaced model, then reports either the stopped read or success.
 */
#include "app/ui/panels/store_activate_panel.h"
#include "app/core/link.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "app/ui/panels/panel_parts.h"
#include "config/send_stores.h"
#include "hv7418/hv7418.h"
#include "platform/platform.h"

namespace dlv {

QListWidget* MakeStoreList(QWidget* parent, const char* name, const StoreNames& stores) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    for (int n = 0; n < STORE_NAME_COUNT; ++n) {
        // The store number is kept as item data, so chosenStore does not depend on the entry's
        // text.
        auto* item = new QListWidgetItem(qText(StoreEntryText(stores, n)));
        item->setData(Qt::UserRole, n);
        list->addItem(item);
    }
    const int current = stores.selectedStore;
    // A selectedStore outside the list, such as -1, selects row 0.
    list->setCurrentRow(current >= 0 && current < STORE_NAME_COUNT ? current : 0);
    list->setMinimumSize(220, 260);
    return list;
}

StoreActivatePanel::StoreActivatePanel(const StoreNames& stores, QWidget* parent)
    : QDialog(parent) {
    setObjectName("PANEL_STORE_ACTIVATE");
    setWindowTitle("Activate stored setting");
    setModal(true);

    list_ = MakeStoreList(this, "STORE_ACTIVATE_LIST", stores);
    auto* label = new QLabel("&Stored settings:", this);
    label->setBuddy(list_);
    QDialogButtonBox* buttons =
        MakeButtonBox(this, "STORE_ACTIVATE_OK", "STORE_ACTIVATE_CLOSE", "&Activate", "Close");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // A double click accepts the dialog the same way as Activate.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    ChainTabs({list_, OkButton(buttons), CancelButton(buttons)});
}

int StoreActivatePanel::chosenStore() const {
    const QListWidgetItem* item = list_->currentItem();
    // With no current item the result is store 0.
    return item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

void OpenStoreActivatePanel(QWidget* parent) {
    int store = 0;
    {
        StoreActivatePanel panel(App().config.stores, parent);
        if (panel.exec() != QDialog::Accepted) return;
        store = panel.chosenStore();
    }
    const int earlierStore = App().config.stores.selectedStore;
    // The selection changes before the meter job, and it is put back if the meter reports a
    // failure.
    App().config.stores.selectedStore = store;
    const std::string entry = StoreEntryText(App().config.stores, store);
    TransferContext context = ProgramTransferContext();
    hv7418::MeterStatus recall = hv7418::METER_SUCCESS;
    Link().run([&] { recall = ActivateStore(context, store); }, MeterLink::Job::Long);
    if (recall != hv7418::METER_SUCCESS) {
        // The meter kept its settings, and so does the model.
        App().config.stores.selectedStore = earlierStore;
        NoteFailedStatus(recall);
        AppPlatform().message(TITLE_ERROR,
                              "The settings from block '" + entry +
                                  "' were not activated: " + hv7418::Meter_FailureWords(recall));
        return;
    }
    // This runs after every successful recall, including one whose read-back then stopped.
    Session().announceModelReplaced();
    // A read that stopped told the user itself and kept the model.
    if (context.transportFailure != 0 || context.cancelled) {
        NoteFailedSend(context);
        return;
    }
    AppPlatform().message(TITLE_MESSAGE, "The settings from block '" + entry + "' are activated");
}

}  // namespace dlv
