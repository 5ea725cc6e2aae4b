/*
 * Sets up and clears the global state that core tests share: services, database, preferences and
 * undo stack. SetUp points the services at the fixture's own fakes, and TearDown takes them away
 * before those die.
 */
#include "support/Fakes.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"

QString FakeMainWindow::playheadDisplay(double seconds) const {
    // With showOffset on, 10 s at an offset of 3600 shows as 3610 s.
    return ModuleGlobal::secondsToHHMMSSFF(showOffset ? seconds + offset : seconds, frameRate);
}

void CoreFixture::SetUp() {
    ModuleGlobal::resetState();
    App() = AppState();
    Services::setUserMessages(&messages);
    Services::setMainWindowView(&mainWindow);
    // A failure here leaves SetUp and skips the test body, but TearDown still runs.
    ASSERT_TRUE(ModuleDatabase::dba_InitDB());
    ModuleDatabase::dbaCreateTables();
    delete ModuleGlobal::mPreferences;
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleUndoStack::undoStackIndex = -1;
    ModuleUndoStack::uUndoHasStarted = false;
    ModuleUndoStack::uPlayheadPositionArray.clear();
    ModuleUndoStack::uMarkerListScrollPosArray.clear();
}

void CoreFixture::TearDown() {
    Services::setUserMessages(nullptr);
    Services::setMainWindowView(nullptr);
    delete ModuleGlobal::mPreferences;
    // Null keeps the delete in the next SetUp harmless.
    ModuleGlobal::mPreferences = nullptr;
}
