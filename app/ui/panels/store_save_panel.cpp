/*
 * Lets the user save the meter's settings to a store, or rename a store, while working on a copy
 * of the store names. OK saves the meter's present settings into the selected store, and a right
 * click renames that store. Each runs as its own job through Link() with a fresh transfer context.
 * Both record the store in the copy's selectedStore. The dialog never accepts: OpenStoreSavePanel
 * copies the names back however it closes.
 */
#include "app/ui/panels/store_save_panel.h"
#include "app/core/link.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/ui/panels/panel_parts.h"
#include "app/ui/panels/store_activate_panel.h"
#include "config/send_stores.h"
#include "files/helpers.h"
#include "hv7418/hv7418.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

namespace {
// The longest answer the rename prompt takes.
constexpr int STORE_NAME_ANSWER_LENGTH = 10;
}

StoreSavePanel::StoreSavePanel(const StoreNames& stores, QWidget* parent)
    : QDialog(parent), stores_(stores) {
    setObjectName("PANEL_STORE_SAVE");
    setWindowTitle("Save setting");
    setModal(true);

    list_ = MakeStoreList(this, "STORE_SAVE_LIST", stores);
    auto* label = new QLabel("Store the present settings &in:", this);
    label->setBuddy(list_);
    auto* hint = new QLabel(
        "Right click: rename the selected store (the meter takes no blanks in a name: each "
        "goes as \"_\")",
        this);
    hint->setWordWrap(true);
    hint->setObjectName("STORE_SAVE_HINT");
    QDialogButtonBox* buttons =
        MakeButtonBox(this, "STORE_SAVE_OK", "STORE_SAVE_CLOSE", "&Save", "Close");
    connect(buttons, &QDialogButtonBox::accepted, this, &StoreSavePanel::CB_DeviceSettingsSave);
    OnRightClick(list_, [this] { RenameStore(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    ChainTabs({list_, OkButton(buttons), CancelButton(buttons)});
}

int StoreSavePanel::currentStore() const {
    const QListWidgetItem* item = list_->currentItem();
    return item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

void StoreSavePanel::CB_DeviceSettingsSave() {
    const int store = currentStore();
    // The choice is recorded even when the default store is then refused.
    stores_.selectedStore = store;
    // The default store is refused before anything is sent to the meter.
    if (store == DEFAULT_STORE) {
        AppPlatform().message(TITLE_MESSAGE, "You can not change the default block settings");
        return;
    }
    TransferContext context = ProgramTransferContext();
    hv7418::MeterStatus saved = hv7418::METER_SUCCESS;
    Link().run([&] { saved = SaveStore(context, store); });
    if (saved != hv7418::METER_SUCCESS) {
        NoteFailedStatus(saved);
        AppPlatform().message(TITLE_ERROR, "The actual settings were not saved in block '" +
                                               StoreEntryText(stores_, store) +
                                               "': " + hv7418::Meter_FailureWords(saved));
        return;
    }
    AppPlatform().message(TITLE_MESSAGE, "The actual settings are saved in block '" +
                                             StoreEntryText(stores_, store) + "'");
}

void StoreSavePanel::RenameStore() {
    QListWidgetItem* item = list_->currentItem();
    if (item == nullptr) return;
    const int store = currentStore();
    stores_.selectedStore = store;
    const std::string entry = stdText(item->text());
    // The current name is the entry text after the first comma. Without a comma, find gives npos,
    // npos + 1 is 0, and the whole text is used.
    const std::string current = entry.substr(entry.find(',') + 1);
    std::string answer = AppPlatform().prompt(
        "Change Label",
        hv7418::textnum::format(
            "The current name of this memory block is: \n\n%s\n\nTo change the name, type in the "
            "new label \nbelow without Space. \n\nPress <ESC> to cancel.",
            current.c_str()),
        STORE_NAME_ANSWER_LENGTH);
    // An answer that is empty after trimming renames nothing and sends nothing.
    TrimBlanks(answer);
    if (answer.empty()) return;
    TransferContext context = ProgramTransferContext();
    hv7418::MeterStatus renamed = hv7418::METER_SUCCESS;
    // The dlv:: qualification calls the namespace function; an unqualified call would name this
    // member itself.
    Link().run([&] { renamed = dlv::RenameStore(context, stores_, store, answer); });
    // The entry is rebuilt from stores_ whether or not the rename worked, so it shows the name the
    // copy now holds.
    item->setText(qText(StoreEntryText(stores_, store)));
    if (renamed != hv7418::METER_SUCCESS) {
        NoteFailedStatus(renamed);
        AppPlatform().message(TITLE_ERROR, "The name of block '" + StoreEntryText(stores_, store) +
                                               "' was not changed to '" + answer +
                                               "': " + hv7418::Meter_FailureWords(renamed));
    }
}

void OpenStoreSavePanel(QWidget* parent) {
    StoreSavePanel panel(App().config.stores, parent);
    panel.exec();
    // The names are copied back however the dialog closed, because saves and renames have already
    // gone to the meter.
    App().config.stores = panel.values();
}

}  // namespace dlv
