#pragma once
// What the settings panels share, so that they look and behave alike: the
// OK/Cancel button box at the bottom, the tab chain through OK and Cancel,
// controls bound to one field of the record the panel edits, the program's
// transfer context for the sending functions of config/, the send of OK
// (stays open on failure, marks a lost link), text conversion, and a list
// whose right click acts on its current entry.
//
// The life cycle of every settings panel: the dialog edits one record (a copy
// of its model group); each control writes its own field the moment the user
// changes it, and the rules (forced values, hidden rows) are computed from
// that record and refill only the controls they force. OK sends the record
// (SendEditedGroup): the model takes it only when it reached the meter, and a
// failure keeps the panel open with one message naming the step. Cancel
// leaves the model as it was (and, after an OK that reached the meter in
// part, sends the model's group back).

#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "app/core/connection.h"
#include "app/core/link.h"
#include "config/transfer.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QWidget;
class QListWidget;
class QSpinBox;

namespace dlv {

// THE conversion of the model's texts (the meter's 8-bit texts, Latin-1) for
// every place that shows or takes one. stdText turns a character without an
// 8-bit form into "?"; IsMeterText tells whether a text has none such.
QString qText(std::string_view text);
std::string stdText(const QString& text);
bool IsMeterText(const QString& text);

// A name or label typed by the user for a text field of the meter: true when
// it has at most maxChars characters, each with its 8-bit form. Otherwise
// shows, titled "Error-Message :", what was wrong with the limit ("<what>
// takes at most 10 characters; ...") and returns false: nothing is cut.
// MeterTextProblem gives that message (empty when the text is fine).
bool AcceptMeterText(const QString& text, int maxChars, const char* what);
QString MeterTextProblem(const QString& text, int maxChars, const char* what);
// The same limits for a remark, which goes into the PC's record and export
// files (ISO-8859-1), not to the meter: the message says so.
QString RemarkTextProblem(const QString& text, int maxChars);

// The texts handed to the platform's messages and prompts carry model texts
// (the meter's 8-bit texts, read with qText) and the program's own texts and
// paths (UTF-8). FromPlatformText reads a text that is valid UTF-8 as such
// and any other with qText, so that a model text reads the same in a message
// as in its panel; PlatformText writes a text of the panels for a message.
QString FromPlatformText(const std::string& text);
std::string PlatformText(const QString& text);

// A button box with an accepting and a rejecting button named okName and
// cancelName (labels "OK" and "Cancel" unless given). The accepting button is
// the default (Enter); Esc and the rejecting button reject the dialog. The
// accepting button's clicked() is left to the caller.
QDialogButtonBox* MakeButtonBox(QDialog* dialog, const char* okName, const char* cancelName,
                                const QString& okText = "OK", const QString& cancelText = "Cancel");

// The tab chain of a dialog: each widget to the next, in the order given
// (down the form, then OK and Cancel).
void ChainTabs(std::initializer_list<QWidget*> chain);
// The accepting and rejecting buttons of a box made by MakeButtonBox.
QWidget* OkButton(QDialogButtonBox* box);
QWidget* CancelButton(QDialogButtonBox* box);

// A choice box of (value, text) entries; ShowChoice selects the entry with
// the value (none when no entry has it), ChosenValue gives it back (fallback
// when none is chosen).
using Choices = std::initializer_list<std::pair<int, const char*>>;
QComboBox* MakeChoiceBox(QWidget* parent, const char* name, Choices choices);
// A choice of the meter's ranges (hv7418/ranges.h), valued by range index,
// led by "Automatic" (index 0) when withAutomatic.
QComboBox* MakeRangeBox(QWidget* parent, const char* name, bool withAutomatic);
// The name of a range index on screen ("Automatic" for 0).
QString RangeLabel(int index);
void ShowChoice(QComboBox* box, int value);
int ChosenValue(const QComboBox* box, int fallback);
// A real box with its unit as suffix (" Ω", " °C"; empty for none).
QDoubleSpinBox* MakeRealBox(QWidget* parent, const char* name, double low, double high,
                            int decimals, const QString& unit);

// Controls bound to one field of the record a panel edits: each change of the
// control writes the field, then runs `after` (the rules). While `filling` is
// true (the panel sets its own controls) nothing happens.
void BindChoice(QComboBox* box, int& field, const bool& filling, std::function<void()> after = {});
void BindSwitch(QCheckBox* box, int& field, const bool& filling, std::function<void()> after = {});
void BindNumber(QSpinBox* box, int& field, const bool& filling, std::function<void()> after = {});
void BindReal(QDoubleSpinBox* box, double& field, const bool& filling,
              std::function<void()> after = {});

// The program's one session, model and platform for a sending function:
// ProgramTransferContext() of app/core/connection.h.

// True while the link to the meter counts as lost.
bool LinkIsLost();

// After a send that failed: a failure of the link itself (noted in the
// context) marks the link lost, so the status line and Reconnect follow.
void NoteFailedSend(const TransferContext& context);

// OK of a settings panel: sends the edited group with send(context, group)
// (1: everything reached the meter). Sent: the model takes the group, true.
// Not sent: the model stays as it was, a lost link is marked, `touched` is
// set when the send may have changed the meter in part, false.
template <class Group, class Send>
bool SendEditedGroup(Group& model, const Group& edited, Send send, bool* touched = nullptr) {
    TransferContext context = ProgramTransferContext();
    Group copy = edited;
    int sent = 0;
    Link().run([&] { sent = send(context, copy); });
    if (sent == 1) {
        model = copy;
        return true;
    }
    NoteFailedSend(context);
    // A refusal before the first command changed nothing in the meter.
    if (touched != nullptr && !context.failedCommand.empty()) *touched = true;
    return false;
}

// Cancel after an OK whose send failed part-way: the model's group goes back
// to the meter, so that meter and model agree again (not while the link is lost).
template <class Group, class Send>
void SendModelBack(Group& model, Send send) {
    if (LinkIsLost()) return;
    TransferContext context = ProgramTransferContext();
    Group copy = model;
    int sent = 0;
    Link().run([&] { sent = send(context, copy); });
    if (sent != 1) NoteFailedSend(context);
}

// A driver status of a send made at once (a panel that drives the meter while
// open): a failure of the link marks the link lost.
void NoteFailedStatus(int status);

// A control of a panel that drives the meter while open, sent at once by
// send(context) (true: it reached the meter; a failed send has said its step
// and left the model as it was). show() puts the model on the control: before
// the send (while it is out, and under a message, the control shows what the
// meter holds) and after it. While the link counts as lost nothing is sent
// and the user is told so; a failure of the link marks it lost. True when sent.
bool SendAtOnce(const std::function<bool(TransferContext&)>& send,
                const std::function<void()>& show);

// The content of a dialog above its buttons, in an area that scrolls when
// the screen is too small for it (a small screen at a large scale): it asks
// for the content's whole size, so on a common screen nothing scrolls, and
// the dialog may shrink below that while its OK and Cancel stay in view.
QWidget* ScrollingBody(QWidget* content);

// Keeps the label shown exactly while its field is: a field hidden because it
// does not apply takes its label along.
void LabelFollowsField(QLabel* label, QWidget* field);

// A right click on the list (or the context-menu key) runs act for the
// current entry; the entry under the mouse does not become current.
void OnRightClick(QListWidget* list, std::function<void()> act);

}  // namespace dlv
