// Every page and sub-page of the editor at 100 % (OrvellaEditorTour.h), its pictures
// saved in the build tree ("editor-pages/", to look at).

#include "OrvellaEditorTour.h"

namespace editorpages
{
namespace
{
TEST_F(OrvellaEditorTour, EveryPageAndSubPageIsShownAndSavedInTheBuildTree)
{
    SKIP_WITHOUT_X_SERVER();
    Tour("editor-pages", 100, true);
}

} // namespace
} // namespace editorpages
