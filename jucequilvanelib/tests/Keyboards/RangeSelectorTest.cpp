// The range selector ("rangeselector") built from GUI XML over a drawn
// keyboard child and the widgets' parameter model, driven by pointer events
// through a window on a virtual X server: the values it refuses at build, the
// child it needs, a handle taken by a press on a key of the child and moved by
// the drag (in the selector's own coordinates), the handles swapping where
// they cross, and the split parameter followed.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"

#include "widgets/keyboards/RangeSelector.h"
#include "widgets/keyboards/SoftKeyboard.h"

#include <string>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace rangeselector
{
using namespace widgetstest;
using namespace Quilvane::JuceQuilvaneLib;

/** A zone at (10, 10) over a drawn keyboard of 12 keys at x 20 inside it. */
std::string ZoneXml(const std::string& start, const std::string& stop, const std::string& more = "",
                    const std::string& child = "Zone_Child")
{
    return "<rangeselector title=\"Zone\" x=\"10\" y=\"10\" w=\"320\" h=\"60\" param-id-start=\"" + start +
           "\" param-id-stop=\"" + stop + "\" " + more + "><soft-keyboard title=\"" + child +
           "\" x=\"20\" y=\"0\" w=\"280\" h=\"60\" param=\"Param0\" nb-keys=\"12\" first-midi-note=\"60\">"
           "<ibutton title=\"" +
           child +
           " White Key Template\" w=\"40\" h=\"60\" bg-color=\"FFF0F0F0\"/>"
           "<ibutton title=\"" +
           child +
           " Black Key Template\" w=\"24\" h=\"36\" bg-color=\"FF101010\"/>"
           "</soft-keyboard></rangeselector>";
}

class RangeSelectorTest : public ControlsFixture
{
protected:
    /** A point of the window at (x, y) of the selector. */
    juce::Point<float> At(RangeSelector& zone, int x, int y) const
    {
        return zone.getPosition().toFloat() + juce::Point<float>(static_cast<float>(x), static_cast<float>(y));
    }
};

TEST_F(RangeSelectorTest, ValuesOutOfOrderAndAMissingChildAreRefused)
{
    const struct
    {
        std::string xml;
        std::string error;
    } cases[] = {
        // "On" starts at 1, "Volume" at 0.
        {ZoneXml("On", "Volume"), "Value param 3 is lower than value param 12"},
        {ZoneXml("Volume", "On", "", "Keys"), "Midi Zone should have a keyboard child name Zone_Child"},
        {R"(<rangeselector title="Zone" w="100" h="40" param-id-stop="On"/>)",
         "Attribute (param-id-start) required not defined"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(BuildText(c.xml)) << c.xml;
        EXPECT_NE(mBuilder->GetBuildError().find(c.error), std::string::npos) << mBuilder->GetBuildError();
    }
    EXPECT_TRUE(BuildText(ZoneXml("Volume", "On"))) << mBuilder->GetBuildError();
}

TEST_F(RangeSelectorTest, ADragOnAKeyOfTheChildMovesTheHandleUnderThePointer)
{
    ASSERT_TRUE(BuildText(ZoneXml("Volume", "On"))) << mBuilder->GetBuildError();
    RangeSelector& zone = BuiltAs<RangeSelector>("Zone");
    ShowInWindow();
    juce::ComponentPeer& peer = *mRoot->getPeer();
    // The start handle lies on the child's left edge, x 20: the press lands
    // on the first key, whose own x there is 0.
    EXPECT_EQ(zone.HandleX(0.0f), 20);
    EXPECT_EQ(zone.HandleX(1.0f), 299);
    Pointer(peer, At(zone, 22, 4), true);
    ASSERT_TRUE(zone.IsDragging());
    Pointer(peer, At(zone, 20 + 279 / 2, 30), true);
    Pointer(peer, At(zone, 20 + 279 / 2, 30), false);
    const std::vector<float> start = Written(kVolume);
    ASSERT_FALSE(start.empty());
    EXPECT_NEAR(start.back(), 0.5f, 0.01f);
    EXPECT_FALSE(zone.IsDragging());
    // Below the handles' depth a press takes none.
    mCalls.clear();
    Pointer(peer, At(zone, 20 + 279 / 2, 30), true);
    EXPECT_FALSE(zone.IsDragging());
    Pointer(peer, At(zone, 20 + 279 / 2, 30), false);
}

TEST_F(RangeSelectorTest, TheHandlesSwapWhereTheyCrossAndTheSplitParameterDrivesTheStop)
{
    ASSERT_TRUE(BuildText(ZoneXml("Volume", "Pan", "split-param-stop=\"Param90\""))) << mBuilder->GetBuildError();
    RangeSelector& zone = BuiltAs<RangeSelector>("Zone");
    ShowInWindow();
    juce::ComponentPeer& peer = *mRoot->getPeer();
    // Start and stop both at 0: the start handle is taken, and moving right
    // past the stop it carries the stop on.
    Pointer(peer, At(zone, 20, 2), true);
    Pointer(peer, At(zone, 20 + 279 / 4, 2), true);
    Pointer(peer, At(zone, 20 + 279 / 4, 2), false);
    EXPECT_TRUE(Written(kVolume).empty());
    ASSERT_FALSE(Written(kPan).empty());
    EXPECT_NEAR(Written(kPan).back(), 0.25f, 0.01f);
    // Beyond the child's edge the value stays at 1.
    Pointer(peer, At(zone, 20 + 279 / 4, 2), true);
    Pointer(peer, At(zone, 318, 2), true);
    Pointer(peer, At(zone, 318, 2), false);
    EXPECT_FLOAT_EQ(Written(kPan).back(), 1.0f);
    mCalls.clear();
    mBuilder->Controller(kFirstNumbered + 90)->Change(0.6f);
    EXPECT_EQ(Written(kPan), std::vector<float>{0.6f});
}
} // namespace rangeselector
