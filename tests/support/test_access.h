#pragma once

#include "app/main_window.h"
#include "app/save_command.h"
#include "place/workspace_model.h"

// What the tests look at inside the window, the save and the model, where
// no behaviour shows it directly: the classes name this one their friend.
class TestAccess {
public:
    static WorkspaceModel::Pointer pointer(const WorkspaceModel &model) { return model.m_pointer; }

    static const CircleCrop &crop(const SaveCommand &save) { return save.m_crop; }

    static ToolStrip *toolStrip(const MainWindow &window) { return window.m_toolStrip; }
    static WorkspaceView *workspace(const MainWindow &window) { return window.m_workspace; }
    static const PictureDocument &document(const MainWindow &window) { return window.m_document; }
    static const WorkspaceModel &model(const MainWindow &window) { return window.m_document.model(); }
    static const SaveCommand &saveCommand(const MainWindow &window) { return window.m_save; }
    static const PictureDialogs &pictureDialogs(const MainWindow &window) { return window.m_pictureDialogs; }
};
