/*
 * Builds the strip from one table and turns each button's click into toolClicked() with the
 * button's index. The index also names the button, and button() finds it again by that name, which
 * is how the two mode setters reach their borders.
 */
#include "app/tool_strip.h"

#include "app/key_table.h"
#include "app/tool_button.h"
#include "base/twips.h"
#include "ui/artwork.h"
#include "ui/colours.h"

#include <QMouseEvent>

namespace {

struct ToolEntry {
    int index;
    double leftTwips;
    const char *toolTip;  // UTF-8
    Artwork::Picture picture;
};

constexpr ToolEntry Tools[] = {
    {tool::OpenTool, 120, "打开", Artwork::Picture::ToolOpen},
    {tool::SaveTool, 600, "保存", Artwork::Picture::ToolSave},
    {tool::ZoomInTool, 1320, "放大", Artwork::Picture::ToolZoomIn},
    {tool::ZoomOutTool, 1800, "缩小", Artwork::Picture::ToolZoomOut},
    {tool::MoveTool, 2640, "移动图片", Artwork::Picture::ToolMove},
    {tool::DitherTool, 3300, "色彩抖动", Artwork::Picture::ToolDither},
    {tool::HelpTool, 3960, "帮助", Artwork::Picture::ToolHelp},
};

}  // namespace

ToolStrip::ToolStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PTool"));
    setFixedSize(twips::toPixels(7110), twips::toPixels(380));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::ToolStripColour);
    setPalette(pal);
    // Without this Qt would not paint the Window colour behind the buttons.
    setAutoFillBackground(true);

    // The move tool's border shows the move mode instead of a press look.
    // Screen readers get the bare name.
    for (const ToolEntry &entry : Tools) {
        auto *tool =
            new ToolButton(entry.index, entry.picture, QString::fromUtf8(entry.toolTip), entry.index != MoveTool, this);
        // The constructor gave both tooltip and accessible name the bare text; this replaces the
        // tooltip alone.
        tool->setToolTip(KeyTable::withToolKey(QString::fromUtf8(entry.toolTip), entry.index));
        tool->move(twips::toPixels(entry.leftTwips), 0);
        connect(tool, &PictureButton::clicked, this, [this, index = entry.index] { emit toolClicked(index); });
    }
}

ToolButton *ToolStrip::button(int index) const
{
    return findChild<ToolButton *>(QStringLiteral("Tool%1").arg(index), Qt::FindDirectChildrenOnly);
}

// The result of button() is used unchecked, so Tools must keep its entries for MoveTool and
// DitherTool.
void ToolStrip::setMoveMode(bool on) { button(MoveTool)->setBorderShown(on); }

void ToolStrip::setDithering(bool on) { button(DitherTool)->setBorderShown(on); }

// Accepted, the press is not passed on to the parent widget.
void ToolStrip::mousePressEvent(QMouseEvent *event) { event->accept(); }
