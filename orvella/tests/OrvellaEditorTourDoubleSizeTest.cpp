// The editor's tour (OrvellaEditorTour.h) at 200 %, the size of a 4K screen, on a screen that
// holds it: every page and sub-page, each checked as at 100 % (drawn, nothing cut, clipped or
// overlapping), its pictures in the build tree ("editor-pages-200/").

#include "OrvellaEditorTour.h"

namespace editorpages
{
namespace
{
class OrvellaEditorTourDoubleSize : public OrvellaEditorTour
{
};

// At 200 % the editor is drawn at its size, not stretched from a smaller picture: a section
// frame's line of 1 pixel at 100 % is a line of exactly 2 pixels of its colour, with the
// colours on either side as they are a pixel further (a stretch blends them into the line).
TEST_F(OrvellaEditorTourDoubleSize, EveryPageAndSubPageIsShownAt200Percent)
{
    SKIP_WITHOUT_X_SERVER();
    testsupport::LargeEditorScreen();
    Tour("editor-pages-200", 200, true);
    if (HasFatalFailure())
        return;
    std::string layerA;
    for (const auto& file : std::filesystem::directory_iterator(
             std::filesystem::path(kBundle).parent_path().parent_path() / "editor-pages-200"))
        if (const std::string name = file.path().filename().string();
            name.size() > 12 && name.substr(3) == " Layer A.png")
            layerA = file.path().string();
    ASSERT_FALSE(layerA.empty());
    const Png png = ReadPng(layerA);
    ASSERT_EQ(png.width, 2 * kEditorWidth);
    const Rect frame = Element("Layer A Filter Voice Filter Section 2 Frame").rect;
    const uint32_t line = 0x1E2227u;
    struct Across
    {
        const char* label;
        int x, y, dx, dy;
    } lines[] = {
        {"the left line, across", 2 * frame.x, 2 * frame.CentreY(), 1, 0},
        {"the bottom line, down", 2 * frame.CentreX(), 2 * (frame.y + frame.h - 1), 0, 1},
    };
    for (const Across& c : lines)
    {
        SCOPED_TRACE(c.label);
        const auto at = [&](int k) { return png.At(c.x + k * c.dx, c.y + k * c.dy); };
        EXPECT_TRUE(Near(at(0), line, 3)) << testsupport::Hex(at(0));
        EXPECT_TRUE(Near(at(1), line, 3)) << testsupport::Hex(at(1));
        EXPECT_FALSE(Near(at(-1), line, 8)) << testsupport::Hex(at(-1));
        EXPECT_FALSE(Near(at(2), line, 8)) << testsupport::Hex(at(2));
        EXPECT_EQ(testsupport::Hex(at(-1)), testsupport::Hex(at(-2)));
        EXPECT_EQ(testsupport::Hex(at(2)), testsupport::Hex(at(3)));
    }
}

} // namespace
} // namespace editorpages
