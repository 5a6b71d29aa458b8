#pragma once
// Windows remember their size and position between runs (QSettings, group
// "windows", one key per window). Settings are kept only when the
// application names its organisation, as the program does at start; test
// programs do not, so they never touch the user's settings.

#include <QString>

class QWidget;

namespace dlv {

// Gives the window the size and position saved under the key, and saves
// them whenever the window is hidden or closed from now on.
void KeepWindowGeometry(QWidget* window, const QString& key);
// Saves the window's size and position under the key now.
void SaveWindowGeometry(const QWidget* window, const QString& key);

}  // namespace dlv
