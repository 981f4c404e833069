#include "app/tool_strip.h"

#include "app/tool_button.h"
#include "ui/artwork.h"
#include "ui/colours.h"
#include "base/twips.h"

#include <QKeySequence>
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

// The keys that click the tools; the first of a tool's is named in its tool
// tip.
const std::pair<int, QKeyCombination> ToolKeys[] = {
    {tool::OpenTool, Qt::CTRL | Qt::Key_O},
    {tool::SaveTool, Qt::CTRL | Qt::Key_S},
    {tool::ZoomInTool, Qt::CTRL | Qt::Key_Plus},
    {tool::ZoomInTool, Qt::CTRL | Qt::Key_Equal},
    {tool::ZoomOutTool, Qt::CTRL | Qt::Key_Minus},
    {tool::DitherTool, Qt::CTRL | Qt::Key_D},
    {tool::HelpTool, Qt::Key_F1},
};

// "打开 (Ctrl+O)"; the name alone for a tool without a key.
QString toolTipOf(const ToolEntry &entry)
{
    const QString name = QString::fromUtf8(entry.toolTip);
    for (const auto &[index, keys] : ToolKeys)
        if (index == entry.index)
            return name + QStringLiteral(" (") + QKeySequence(keys).toString(QKeySequence::NativeText) +
                   QLatin1Char(')');
    return name;
}

}  // namespace

std::vector<std::pair<int, QKeySequence>> ToolStrip::shortcuts()
{
    std::vector<std::pair<int, QKeySequence>> keys;
    for (const auto &[index, combination] : ToolKeys)
        keys.emplace_back(index, QKeySequence(combination));
    return keys;
}

ToolStrip::ToolStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PTool"));
    setFixedSize(twips::toPixels(7110), twips::toPixels(380));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::ToolStripColour);
    setPalette(pal);
    setAutoFillBackground(true);

    // The move tool's border shows the move mode instead of a press look.
    // Screen readers get the bare name.
    for (const ToolEntry &entry : Tools) {
        auto *tool =
            new ToolButton(entry.index, entry.picture, QString::fromUtf8(entry.toolTip), entry.index != MoveTool, this);
        tool->setToolTip(toolTipOf(entry));
        tool->move(twips::toPixels(entry.leftTwips), 0);
        connect(tool, &PictureButton::clicked, this, [this, index = entry.index] { emit toolClicked(index); });
    }
}

ToolButton *ToolStrip::button(int index) const
{
    return findChild<ToolButton *>(QStringLiteral("Tool%1").arg(index), Qt::FindDirectChildrenOnly);
}

void ToolStrip::setMoveMode(bool on) { button(MoveTool)->setBorderShown(on); }

void ToolStrip::setDithering(bool on) { button(DitherTool)->setBorderShown(on); }

void ToolStrip::mousePressEvent(QMouseEvent *event) { event->accept(); }
