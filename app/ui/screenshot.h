#pragma once
// Pictures of the running program for the demo and the documentation: the
// main window with the device-information panel opened over it, and the
// interactive panel while it measures.

#include <QString>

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

}  // namespace dlv
