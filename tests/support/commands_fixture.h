#pragma once

#include "app/picture_dialogs.h"
#include "app/save_command.h"
#include "app/workspace_commands.h"
#include "place/picture_document.h"
#include "support/scripted_dialogs.h"

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <tuple>

// Everything about the workspace a command could change.
inline auto workspaceState(const WorkspaceModel &m)
{
    return std::make_tuple(m.picLoaded(), m.picScale(), m.pictureRect(), m.moveMode());
}

// The window's commands over a document of their own, without the window:
// every dialog is answered by scripted.
class CommandsFixture : public testing::Test {
protected:
    // Opens path through the open dialog and waits for the open to end:
    // whether the picture was shown.
    bool openDirectly(const QString &path);

    QWidget owner;
    ScriptedDialogs scripted;
    PictureDocument document;
    WorkspaceModel &model = document.model();
    PictureDialogs pictureDialogs{scripted, &owner};
    SaveCommand save{pictureDialogs, scripted};
    WorkspaceCommands commands{document, save, pictureDialogs, scripted, &owner};
};
