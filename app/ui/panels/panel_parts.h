#pragma once
// What the settings panels share, so that they look and behave alike: the
// OK/Cancel button box at the bottom, the program's transfer context for the
// sending functions of config/, text conversion, and a list whose right click
// acts on its current entry.

#include <QString>
#include <functional>
#include <string>

#include "config/transfer.h"

class QDialog;
class QDialogButtonBox;
class QLabel;
class QWidget;
class QListWidget;

namespace dlv {

// The 8-bit texts of the model and the meter.
QString qText(const std::string& text);
std::string stdText(const QString& text);

// A button box with an accepting and a rejecting button named okName and
// cancelName (labels "OK" and "Cancel" unless given). The accepting button is
// the default (Enter); Esc and the rejecting button reject the dialog. The
// accepting button's clicked() is left to the caller.
QDialogButtonBox* MakeButtonBox(QDialog* dialog, const char* okName, const char* cancelName,
                                const QString& okText = "OK", const QString& cancelText = "Cancel");

// The program's one session, model and platform for a sending function.
TransferContext ProgramTransferContext();

// Keeps the label shown exactly while its field is: a field hidden because it
// does not apply takes its label along.
void LabelFollowsField(QLabel* label, QWidget* field);

// A right click on the list (or the context-menu key) runs act for the
// current entry; the entry under the mouse does not become current.
void OnRightClick(QListWidget* list, std::function<void()> act);

}  // namespace dlv
