#pragma once

#include "place/workspace_model.h"

class CircleCrop;
class MainWindow;
class PictureDialogs;
class PictureDocument;
class SaveCommand;
class ToolStrip;
class WorkspaceView;

// What the tests look at inside the window, the save and the model, where
// no behaviour shows it directly: the classes name this one their friend.
// Only the model's look is defined here; the window's and the save's come
// with the window's test support, so a test of the place links no window.
class TestAccess {
public:
    static WorkspaceModel::Pointer pointer(const WorkspaceModel &model) { return model.m_pointer; }

    static const CircleCrop &crop(const SaveCommand &save);

    static ToolStrip *toolStrip(const MainWindow &window);
    static WorkspaceView *workspace(const MainWindow &window);
    static const PictureDocument &document(const MainWindow &window);
    static const WorkspaceModel &model(const MainWindow &window);
    static const SaveCommand &saveCommand(const MainWindow &window);
    static const PictureDialogs &pictureDialogs(const MainWindow &window);
};
