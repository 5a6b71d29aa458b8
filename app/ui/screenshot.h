#pragma once
// A picture of the running program for the demo and the documentation: the
// main window with the device-information panel opened over it.

#include <QString>

namespace dlv {

class MainWindow;

// Opens PANEL_DEVICE_INFO over the window, paints both into one picture and
// saves it (format from the file name's extension). False when it could not
// be saved.
bool SaveMainWindowPicture(MainWindow* window, const QString& fileName);

}  // namespace dlv
