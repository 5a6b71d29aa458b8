#include "app/ui/panels/panel_parts.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "app/core/app_state.h"

namespace dlv {

QString qText(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

std::string stdText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QDialogButtonBox* MakeButtonBox(QDialog* dialog, const char* okName, const char* cancelName,
                                const QString& okText, const QString& cancelText) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(okName);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QPushButton* cancel = box->addButton(cancelText, QDialogButtonBox::RejectRole);
    cancel->setObjectName(cancelName);
    cancel->setAutoDefault(false);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

TransferContext ProgramTransferContext() {
    AppState& app = App();
    return TransferContext{AppPlatform(), app.session, app.config, app.queryTimeEstimate};
}

namespace {

// Right mouse button on the list: the act for the current entry; the press
// never reaches the list, so the entry under the mouse does not become current.
class RightClickFilter final : public QObject {
  public:
    RightClickFilter(QObject* parent, std::function<void()> act)
        : QObject(parent), act_(std::move(act)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::RightButton) break;
                if (event->type() == QEvent::MouseButtonPress) act_();
                return true;
            }
            case QEvent::ContextMenu: {
                const auto* menu = static_cast<QContextMenuEvent*>(event);
                if (menu->reason() != QContextMenuEvent::Mouse) act_();
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> act_;
};

}  // namespace

void OnRightClick(QListWidget* list, std::function<void()> act) {
    auto* filter = new RightClickFilter(list, std::move(act));
    list->viewport()->installEventFilter(filter);
    list->installEventFilter(filter);
}

namespace {

class LabelFollower final : public QObject {
  public:
    LabelFollower(QLabel* label, QObject* parent) : QObject(parent), label_(label) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent) label_->show();
        if (event->type() == QEvent::HideToParent) label_->hide();
        return false;
    }

  private:
    QLabel* label_;
};

}  // namespace

void LabelFollowsField(QLabel* label, QWidget* field) {
    label->setVisible(!field->isHidden());
    field->installEventFilter(new LabelFollower(label, label));
}

}  // namespace dlv
