#pragma once
// Pictures of the running program for the demo and the documentation: the
// main window with the device-information panel opened over it, the
// interactive panel while it measures, and one picture of every panel and
// dialog, each filled from the program's model.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "config/transfer.h"

class QWidget;

namespace dlv {

class InteractivePanel;
class MainWindow;

// Opens PANEL_DEVICE_INFO over the window, paints both into one picture and
// saves it (format from the file name's extension). False when it could not
// be saved.
bool SaveMainWindowPicture(MainWindow* window, const QString& fileName);

// Paints PANEL_INTERACTIVE as it is (value, chart, settings) into a picture
// and saves it. False when it could not be saved.
bool SaveInteractivePanelPicture(InteractivePanel* panel, const QString& fileName);

// One panel of the picture list: its name (the panel's objectName, also the
// file name) and how to build it, filled and not yet shown. The context
// serves the panels that act on the meter; building one changes nothing on
// the meter (the data-logger panels and the plot read counts and values).
struct PanelPicture {
    QString name;
    std::function<std::unique_ptr<QWidget>(QWidget* parent, TransferContext& context)> make;
};

// Every panel and dialog of the program except PANEL_MAIN, in menu order.
// A new panel adds its row here.
std::vector<PanelPicture> PanelPictures();

// Saves PANEL_MAIN.png and one "<panel name>.png" per entry of
// PanelPictures() into the folder (created when missing). Returns the names
// of the pictures that could not be saved (empty when all were).
std::vector<QString> SavePanelPictures(MainWindow* window, const QString& folder);

}  // namespace dlv
