/*
 * Builds a modal dialog with one row per working folder, each row a text field plus Select and
 * Default buttons wired through member-function pointers to the per-folder callbacks. The fields
 * start from GetFilePaths(), and every later change stays only in the line edits. The OK handler
 * is the one step that writes back: it copies all four texts into the stored path set, then saves
 * it through the platform. RunDirsPanel creates the dialog on the stack and blocks in exec until
 * it is accepted or rejected.
 */
#include "app/ui/dirs_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/app_state.h"
#include "files/file_paths.h"
#include "platform/platform.h"

namespace dlv {

namespace {
// Both helpers convert through the local 8-bit encoding, so the text shown in a field and the
// string written back to the path set use the same conversion.
QString qs(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}
std::string ss(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
}  // namespace

DirsPanel::DirsPanel(QWidget* parent) : QDialog(parent) {
    setObjectName("PANEL_DIRS");
    setWindowTitle("Directories");
    setModal(true);
    resize(640, 220);

    auto* grid = new QGridLayout;
    int row = 0;
    // Each call fills grid row `row` and then increments it, so the call order below sets the row
    // order, with config in row 0 and data logger in row 3. The object names come from the role,
    // so "CONFIG" gives DIRS_CONFIG_PATH, DIRS_CONFIG_SELECT and DIRS_CONFIG_DEFAULT. The returned
    // edit is kept in a member so that the callbacks and OK can read it later.
    auto addRow = [&](const QString& role, const QString& label, int index,
                      void (DirsPanel::*select)(), void (DirsPanel::*fallback)()) {
        // The index selects the entry of the stored path array whose text starts in the field.
        auto* edit = new QLineEdit(qs(GetFilePaths().path[static_cast<std::size_t>(index)]), this);
        edit->setObjectName("DIRS_" + role + "_PATH");
        auto* selectButton = new QPushButton("Select...", this);
        selectButton->setObjectName("DIRS_" + role + "_SELECT");
        auto* defaultButton = new QPushButton("Default", this);
        defaultButton->setObjectName("DIRS_" + role + "_DEFAULT");
        connect(selectButton, &QPushButton::clicked, this, select);
        connect(defaultButton, &QPushButton::clicked, this, fallback);
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(selectButton, row, 2);
        grid->addWidget(defaultButton, row, 3);
        ++row;
        return edit;
    };
    configPath_ =
        addRow("CONFIG", "Configuration files", PATH_CONFIG, &DirsPanel::CB_SelectConfigFilePath,
               &DirsPanel::CB_SelectConfigFileDefPath);
    backupPath_ = addRow("BACKUP", "Backup files", PATH_BACKUP, &DirsPanel::CB_SelectBackupFilePath,
                         &DirsPanel::CB_SelectBackUpFileDefPath);
    measValPath_ =
        addRow("MEASVAL", "Measured values", PATH_MEASVAL, &DirsPanel::CB_SelectMeasValFilePath,
               &DirsPanel::CB_SelectMeasValFileDefPath);
    dataLoggerPath_ =
        addRow("DATALOGGER", "Data logger exports", PATH_DATALOGGER,
               &DirsPanel::CB_SelectDataLoggerFilePath, &DirsPanel::CB_SelectDataLoggerFileDefPath);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("DIRS_OK");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("DIRS_CANCEL");
    connect(ok, &QPushButton::clicked, this, &DirsPanel::CB_DIRS_PanelBtnOK);
    connect(cancel, &QPushButton::clicked, this, &DirsPanel::CB_DIRS_PanelBtnCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

// The folder dialog opens at the text currently in the field, which may have been typed by hand.
void DirsPanel::selectFolder(QLineEdit* edit) {
    const std::string shown = ss(edit->text());
    // The shown folder is created first so the dialog has an existing place to open at.
    EnsureDirectory(shown);
    const std::string chosen = AppPlatform().selectFolder("Please select directory path...", shown);
    // An empty result leaves the field as it was, so a cancelled folder dialog changes nothing.
    if (!chosen.empty()) edit->setText(qs(chosen));
}

// Only the field changes here; the default is stored only if OK is pressed afterwards.
void DirsPanel::showDefault(QLineEdit* edit, int index) {
    const std::string path = DefaultFilePath(index);
    EnsureDirectory(path);
    edit->setText(qs(path));
}

void DirsPanel::CB_SelectConfigFileDefPath() {
    showDefault(configPath_, PATH_CONFIG);
}
void DirsPanel::CB_SelectBackUpFileDefPath() {
    showDefault(backupPath_, PATH_BACKUP);
}
void DirsPanel::CB_SelectMeasValFileDefPath() {
    showDefault(measValPath_, PATH_MEASVAL);
}
void DirsPanel::CB_SelectDataLoggerFileDefPath() {
    showDefault(dataLoggerPath_, PATH_DATALOGGER);
}

void DirsPanel::CB_DIRS_PanelBtnOK() {
    // Starting from a copy of the current set keeps every entry other than these four indices
    // unchanged.
    FilePathSet paths = GetFilePaths();
    paths.path[PATH_CONFIG] = ss(configPath_->text());
    paths.path[PATH_BACKUP] = ss(backupPath_->text());
    paths.path[PATH_MEASVAL] = ss(measValPath_->text());
    paths.path[PATH_DATALOGGER] = ss(dataLoggerPath_->text());
    SetFilePaths(paths);
    // The in-memory set is updated before the save, so the save writes the new texts.
    SaveFilePaths(AppPlatform());
    accept();
}

void DirsPanel::CB_DIRS_PanelBtnCancel() {
    reject();
}

void RunDirsPanel(QWidget* parent) {
    // The dialog lives on the stack and is destroyed once exec returns.
    DirsPanel panel(parent);
    panel.exec();
}

}  // namespace dlv
