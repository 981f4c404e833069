/*
 * Opens a picture through the Open tool, its dialog's answer scripted beforehand.
 */
#include "support/commands_fixture.h"

#include "support/open_ends.h"

bool CommandsFixture::openDirectly(const QString &path)
{
    scripted.choose(path);
    return openEnds(commands, [this] { commands.toolClicked(WorkspaceCommands::OpenTool); });
}
