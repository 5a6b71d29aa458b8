#pragma once
// PANEL_DIRS: the four working folders. A select button creates the shown
// folder if missing and opens the folder dialog there; a default button shows
// the default folder (created); OK stores the four texts and saves
// "paths.stp"; Cancel changes nothing.

#include <QDialog>

class QLineEdit;

namespace dlv {

class DirsPanel final : public QDialog {
  public:
    explicit DirsPanel(QWidget* parent = nullptr);

    void CB_SelectConfigFilePath() { selectFolder(configPath_); }
    void CB_SelectBackupFilePath() { selectFolder(backupPath_); }
    void CB_SelectMeasValFilePath() { selectFolder(measValPath_); }
    void CB_SelectDataLoggerFilePath() { selectFolder(dataLoggerPath_); }
    void CB_SelectConfigFileDefPath();
    void CB_SelectBackUpFileDefPath();
    void CB_SelectMeasValFileDefPath();
    void CB_SelectDataLoggerFileDefPath();
    void CB_DIRS_PanelBtnOK();
    void CB_DIRS_PanelBtnCancel();

  private:
    void selectFolder(QLineEdit* edit);
    void showDefault(QLineEdit* edit, int index);

    QLineEdit* configPath_;
    QLineEdit* backupPath_;
    QLineEdit* measValPath_;
    QLineEdit* dataLoggerPath_;
};

void RunDirsPanel(QWidget* parent);

}  // namespace dlv
