#pragma once

// The entry points the main window and its menus use. Each shows its
// window modal within the main window and returns when it has closed; a
// request while the window is already open brings that window forward.

// File > "Preferences...".
void openPreferencesWindow();
// File > "Keyboard Shortcuts...".
void openKeyboardShortcutsDialog();

// Installs the auto-backup into the main window: the backup pass with its
// pruning and the custom-folder test as Window1's hooks, and the main
// window's timer and the backup confirmation as the auto-backup's host.
// Window1::resetHooks() undoes the first part; call this after it.
void installAutoBackup();
