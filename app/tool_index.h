#pragma once

namespace tool {

// The indexes of the tool strip's buttons, which its one click passes on.
enum Index : int {
    OpenTool = 0,
    SaveTool = 1,
    ZoomInTool = 2,
    ZoomOutTool = 3,
    MoveTool = 4,
    DitherTool = 5,
    HelpTool = 6
};

}  // namespace tool
