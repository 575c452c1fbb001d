// Every page and sub-page of the editor at 100 % (OrvellaEditorTour.h), its pictures
// saved in the build tree ("editor-pages/", to look at) and its layout checked; and the
// layout check itself on listings of each kind of fault.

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

// The layout check finds each kind of fault in a listing as the layout probe writes it, and
// passes what the editor draws on purpose: a handle past its editor's edge, what a scrolling area
// scrolls past its foot, a title's box under a control beside its text, a piano's black key over a
// white one.
TEST_F(OrvellaEditorTour, TheLayoutCheckFindsWhatLeavesItsParentOverlapsOrIsCutAndPassesWhatIsMeant)
{
    const std::string file = testsupport::FreshScratchFolder("orvella-layout-check") + "/page.layout";
    const auto text = [](const std::string& drawn, const std::string& area, const std::string& rest) {
        return "\t" + drawn + "\t" + area + "\t" + rest;
    };
    struct Case
    {
        const char* what;
        std::string lines;
        std::vector<std::string> faults;
    };
    const std::string root = "0\tDADAR_VIEW_COMP\tDadarViewComp\t0.00\t0.00\t1200.00\t780.00\t3\n";
    const std::vector<Case> cases = {
        {"a child past its parent's foot",
         root + "1\tHolder\tSmartComponent\t10.00\t10.00\t100.00\t50.00\t1\n"
                "2\tInner\tSmartComponent\t20.00\t40.00\t50.00\t30.00\t0\n",
         {"Inner < Holder (SmartComponent) at 20,40 50x30 leaves Holder < DADAR_VIEW_COMP (SmartComponent) at "
          "10,10 100x50"}},
        {"a point's handle past its editor's edge",
         root + "1\tHolder\tSmartComponent\t10.00\t10.00\t100.00\t50.00\t1\n"
                "2\tPoint 0\tDraggablePoint\t-6.00\t44.00\t32.00\t32.00\t0\n",
         {}},
        {"the words a scrolling area scrolls, past its foot, and a word past their grid",
         root + "1\tSet Zoomable\tZoomableComponent\t10.00\t10.00\t100.00\t40.00\t1\n"
                "2\tSet ZoomableViewport\tQuilvaneViewport\t10.00\t10.00\t100.00\t40.00\t2\n"
                "3\t\tComponent\t10.00\t10.00\t100.00\t40.00\t1\n"
                "4\tSet\tSimpleFilledComponent\t10.00\t10.00\t92.00\t120.00\t1\n"
                "5\tSet button 0\tEditableButton\t10.00\t120.00\t40.00\t16.00\t0\n"
                "3\t\tScrollBar\t104.00\t10.00\t6.00\t40.00\t0\n",
         {"Set button 0 < Set (EditableButton) at 10,120 40x16 leaves Set < Set ZoomableViewport "
          "(SimpleFilledComponent) at 10,10 92x120"}},
        {"two controls of the GUI over each other",
         root + "1\tSample 1 Bypass\tButtonControlled\t32.00\t28.00\t48.00\t20.00\t0\n"
                "1\tSample 1 Solo\tButtonControlled\t40.00\t40.00\t48.00\t20.00\t0\n",
         {"Sample 1 Bypass < DADAR_VIEW_COMP (ButtonControlled) at 32,28 48x20 overlaps Sample 1 Solo < "
          "DADAR_VIEW_COMP (ButtonControlled) at 40,40 48x20"}},
        {"a title's wide box under a control beside its text",
         root + "1\tSample 1 Bypass\tButtonControlled\t300.00\t28.00\t48.00\t20.00\t0\n" +
             "1\tMain Tab 1\tButton\t0.00\t28.00\t400.00\t20.00\t0" +
             text("Mix", "0.00\t28.00\t400.00\t20.00", "20.64\t3\t3\t4.00\t31.00\t20.64\t12.00") + "\n",
         {}},
        {"a piano's black key over its white one",
         root + "1\tChord Keys Piano\tSmartComponent\t0.00\t0.00\t300.00\t120.00\t2\n"
                "2\tChord Key 1\tButtonControlled\t0.00\t0.00\t17.00\t112.00\t0\n"
                "2\tChord Key 2\tButtonControlled\t11.00\t0.00\t14.00\t64.00\t0\n",
         {}},
        {"a text cut to the glyphs its area holds",
         root + "1\tValue\tParamTextDisplay\t0.00\t0.00\t48.00\t12.00\t0" +
             text("20.0 kHz", "0.00\t0.00\t48.00\t12.00", "61.20\t6\t8\t1.00\t2.00\t46.00\t9.00") + "\n",
         {"\"20.0 kHz\" of Value < DADAR_VIEW_COMP (ParamTextDisplay): 6 of its 8 glyphs fit its area 0,0 48x12 (it "
          "needs 62 pixels)"}},
        {"a text whose ink stands over its box's top",
         root + "1\tValue\tParamTextDisplay\t0.00\t10.00\t48.00\t12.00\t0" +
             text("0 dB", "0.00\t10.00\t48.00\t12.00", "30.00\t4\t4\t9.00\t8.00\t30.00\t15.00") + "\n",
         {"\"0 dB\" of Value < DADAR_VIEW_COMP (ParamTextDisplay): its ink at 9,8 30x15 leaves its box at 0,10 48x12"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::WriteFileBytes(file, c.lines);
        EXPECT_EQ(LayoutFaults(ReadLayout(file)), c.faults);
    }
}

} // namespace
} // namespace editorpages
