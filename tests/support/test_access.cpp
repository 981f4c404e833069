/*
 * Hands out private members of the window and the save command as references or pointers, so a
 * test looks at the live objects, not at snapshots, and must not use them after their owner has
 * gone.
 */
#include "support/test_access.h"

#include "app/main_window.h"
#include "app/save_command.h"

const CircleCrop &TestAccess::crop(const SaveCommand &save) { return save.m_crop; }

ToolStrip *TestAccess::toolStrip(const MainWindow &window) { return window.m_toolStrip; }

WorkspaceView *TestAccess::workspace(const MainWindow &window) { return window.m_workspace; }

const PictureDocument &TestAccess::document(const MainWindow &window) { return window.m_document; }

// The window's document holds the model, so it is reached through that.
const WorkspaceModel &TestAccess::model(const MainWindow &window) { return window.m_document.model(); }

const SaveCommand &TestAccess::saveCommand(const MainWindow &window) { return window.m_save; }

const PictureDialogs &TestAccess::pictureDialogs(const MainWindow &window) { return window.m_pictureDialogs; }
