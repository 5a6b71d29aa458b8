// Every menu entry and every button, label and group of a window is reached by
// one mnemonic (Alt+letter) that nothing else in its menu or window shares.

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <memory>

#include "app/core/connection.h"
#include "app/ui/main_window.h"
#include "app/ui/screenshot.h"
#include "settings_fixture.h"

using namespace dlv;

namespace {

// The letter after the single "&" of a text (0 for none).
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// Letters used more than once among the texts, with the texts that share them.
std::string Clashes(const std::vector<QString>& texts) {
    std::map<QChar, std::vector<QString>> by;
    for (const QString& t : texts)
        if (const QChar m = Mnemonic(t); !m.isNull()) by[m].push_back(t);
    std::string out;
    for (const auto& [letter, users] : by) {
        if (users.size() < 2) continue;
        out += "'" + QString(letter).toStdString() + "':";
        for (const QString& u : users) out += " \"" + u.toStdString() + "\"";
        out += "\n";
    }
    return out;
}

void ExpectMenu(QMenu* menu) {
    std::vector<QString> texts;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        EXPECT_FALSE(Mnemonic(a->text()).isNull()) << "no mnemonic: " << a->text().toStdString();
        texts.push_back(a->text());
        if (a->menu() != nullptr) ExpectMenu(a->menu());
    }
    EXPECT_EQ(Clashes(texts), "") << "in menu " << menu->title().toStdString();
}

// The texts of one window that take Alt+letter: the menu bar's titles, the
// buttons, the labels with a buddy and the group titles shown.
void ExpectWindow(QWidget* window) {
    SCOPED_TRACE(window->objectName().toStdString());
    std::vector<QString> texts;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* a : bar->actions()) {
            if (!a->isVisible()) continue;
            texts.push_back(a->text());
            if (a->menu() != nullptr) ExpectMenu(a->menu());
        }
    }
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window) && b->window() == window) texts.push_back(b->text());
    for (auto* l : window->findChildren<QLabel*>())
        if (l->buddy() != nullptr && l->isVisibleTo(window) && l->window() == window)
            texts.push_back(l->text());
    for (auto* g : window->findChildren<QGroupBox*>())
        if (g->isVisibleTo(window) && g->window() == window) texts.push_back(g->title());
    EXPECT_EQ(Clashes(texts), "");
}

class MnemonicsTest : public dlvtest::SettingsPanelTest {};

TEST_F(MnemonicsTest, EveryMenuAndWindowHasOneMnemonicPerEntry) {
    App().config.limits.limitCount = 4;
    App().config.limits.limitCheckOn = 1;
    App().config.tempComp.tcOn = 1;
    view->showMainPanels();
    // The menu with every entry shown (Reconnect is offered while the link is lost).
    for (QAction* a : mainWindow()->menuBar()->actions()) a->setVisible(true);
    ExpectWindow(mainWindow());

    TransferContext context = ProgramTransferContext();
    for (const PanelPicture& picture : PanelPictures()) {
        std::unique_ptr<QWidget> window = picture.make(mainWindow(), context);
        if (auto* dialog = qobject_cast<QDialog*>(window.get())) dialog->setModal(false);
        window->show();
        ExpectWindow(window.get());
        window->hide();
    }
}

}  // namespace
