/*
 * Edits the user export format: its file extension and its decimal and column separators, each
 * chosen from a fixed list in a combo box. OpenUserExportPanel makes the user format file current,
 * reads it into the current export state, and shows the panel on that format. Only on OK are the
 * edited values written back to the state and saved. CB_UserExportOk keeps the panel open until
 * the extension passes IsValidExtension and the two separators differ. values() builds the result
 * on a copy of the format, so fields the panel does not edit pass through unchanged.
 */
#include "app/ui/panels/user_export_panel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "app/core/ascii_export.h"
#include "app/ui/panels/panel_parts.h"
#include "platform/platform.h"

namespace dlv {

namespace {

struct SeparatorChoice {
    const char* label;
    char value;
};

constexpr SeparatorChoice DECIMAL_CHOICES[] = {{". (point)", '.'}, {", (comma)", ','}};
// Each choice keeps its character as the item data, stored as an int.
constexpr SeparatorChoice COLUMN_CHOICES[] = {
    {"; (semicolon)", ';'}, {", (comma)", ','}, {"Tab", '\t'}, {"Blank", ' '}, {"| (bar)", '|'}};

// A selector of one character: the offered choices, and the current one when
// it is none of them (a hand-edited format file), so it survives OK.
template <std::size_t N>
QComboBox* separatorBox(QWidget* parent, const char* name, const SeparatorChoice (&choices)[N],
                        char current) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const SeparatorChoice& c : choices) box->addItem(c.label, QVariant(int(c.value)));
    // A current separator that is none of the offered ones gets an extra entry shown quoted, for
    // example '#' as "#" in quotes. It is selected, so OK keeps it instead of falling back to the
    // first choice.
    int index = box->findData(QVariant(int(current)));
    if (index < 0) {
        box->addItem(QString("\"%1\"").arg(QChar::fromLatin1(current)), QVariant(int(current)));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    return box;
}

char separatorOf(const QComboBox* box) {
    // Turns the int item data back into the character. Added and offered entries are handled the
    // same way.
    return static_cast<char>(box->currentData().toInt());
}

}  // namespace

UserExportPanel::UserExportPanel(const ExportFormat& format, QWidget* parent)
    : QDialog(parent), format_(format) {
    setObjectName("PANEL_USER_EXPORT");
    setWindowTitle("User Export Format");
    setModal(true);

    extension_ = new QLineEdit(QString::fromLocal8Bit(format.extension.c_str()), this);
    extension_->setObjectName("USER_EXPORT_EXTENSION");
    // The field accepts no more characters than the fixed capacity of the format's extension
    // string.
    extension_->setMaxLength(static_cast<int>(decltype(format.extension)::capacity));
    extension_->setMinimumWidth(80);
    decimalSeparator_ = separatorBox(this, "USER_EXPORT_DECIMAL_SEPARATOR", DECIMAL_CHOICES,
                                     format.decimalSeparator);
    columnSeparator_ =
        separatorBox(this, "USER_EXPORT_COLUMN_SEPARATOR", COLUMN_CHOICES, format.columnSeparator);

    auto* form = new QFormLayout;
    auto addRow = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow("File &extension:", extension_);
    addRow("&Decimal separator:", decimalSeparator_);
    addRow("&Column separator:", columnSeparator_);

    QDialogButtonBox* buttons = MakeButtonBox(this, "USER_EXPORT_OK", "USER_EXPORT_CANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, &UserExportPanel::CB_UserExportOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ChainTabs({extension_, decimalSeparator_, columnSeparator_, OkButton(buttons),
               CancelButton(buttons)});
}

ExportFormat UserExportPanel::values() const {
    ExportFormat edited = format_;
    edited.extension = extension_->text().toLocal8Bit().toStdString();
    edited.decimalSeparator = separatorOf(decimalSeparator_);
    edited.columnSeparator = separatorOf(columnSeparator_);
    return edited;
}

void UserExportPanel::CB_UserExportOk() {
    // Both checks run on the edited values before accept. Either failure shows its message and
    // leaves the panel open with what was typed.
    if (!IsValidExtension(extension_->text().toLocal8Bit().toStdString())) {
        AppPlatform().message(TITLE_ERROR, MESSAGE_BAD_EXTENSION);
        return;
    }
    // values() is checked whole, so a format where both separators are ',' is refused.
    if (!SeparatorsDiffer(values())) {
        AppPlatform().message(TITLE_ERROR, MESSAGE_SAME_SEPARATORS);
        return;
    }
    accept();
}

void UserExportPanel::CB_UserExportCancel() {
    reject();
}

void OpenUserExportPanel(QWidget* parent) {
    Platform& platform = AppPlatform();
    ExportState& state = CurrentExport();
    // This is set before the panel opens, so the user format file stays the current one even if
    // the panel is cancelled.
    state.formatFileName = USER_FORMAT_FILE_NAME;
    // Read from the user's folder, else the shipped one; saved into the
    // user's folder only.
    const FormatFolders folders = ProgramFormatFolders(platform);
    ReadFormatFile(platform, folders, USER_FORMAT_FILE_NAME, state.format);
    UserExportPanel panel(state.format, parent);
    // Cancel leaves state.format as it was read from the file, and nothing is saved.
    if (panel.exec() != QDialog::Accepted) return;
    state.format = panel.values();
    SaveUserFormat(platform, folders, state.format);
}

}  // namespace dlv
