// The editor's tour (OrvellaEditorTour.h) at 150 %, on a screen that holds it: every page and
// sub-page, each checked as at 100 % (drawn, nothing cut, clipped or overlapping), its pictures
// in the build tree ("editor-pages-150/"). (The tour at 200 % is a program's run of its own,
// OrvellaEditorTourDoubleSizeTest.cpp, so that the two run side by side.)

#include "OrvellaEditorTour.h"

namespace editorpages
{
namespace
{
class OrvellaEditorTourSizes : public OrvellaEditorTour
{
};

TEST_F(OrvellaEditorTourSizes, EveryPageAndSubPageIsShownAt150Percent)
{
    SKIP_WITHOUT_X_SERVER();
    testsupport::LargeEditorScreen();
    Tour("editor-pages-150", 150, true);
}

} // namespace
} // namespace editorpages
