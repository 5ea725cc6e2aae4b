#pragma once

class QWidget;

// The main window's File > Export command opens the export window through
// this, once it has found markers to export: a new window, modal over
// `parent`, that returns when the user has closed it (the preferences file
// has then been written).
void openExportWindow(QWidget* parent);
