// The soft knob's attribute map names which arcs get the ring's shadows by
// their texts ("all", "foreground", "background"), as the GUI XML does.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "SliderFixture.h"

#include "widgets/sliders/views/SoftKnob.h"

#include "CException.h"

#include <string>

namespace
{
using namespace slidertest;
namespace ui = lib::DeclarativeUI;
using KnobMapRowsTest = SliderFixture;

TEST_F(KnobMapRowsTest, TheRingShadowPositionsAreReadAndWrittenByName)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="60" h="60"
                                       ring-drop-shadow-position="background"/>)"))
        << mModel->GetBuildError();
    auto& knob = Built<lib::SoftKnob>("K");
    const ui::AttributesMap& map = knob.GetAttributesMap();
    const ui::AttributesMap::Entry& drop = map.FindAttribute("ring-drop-shadow-position");
    const ui::AttributesMap::Entry& inner = map.FindAttribute("ring-inner-shadow-position");
    EXPECT_EQ(drop.mDefault.ToInt(), 0);
    EXPECT_EQ(drop.mGetter(knob).ToInt(), 2);
    EXPECT_EQ(inner.mGetter(knob).ToInt(), 0);
    for (const auto& [text, value] : {std::pair{"all", 0}, std::pair{"foreground", 1}, std::pair{"background", 2}})
    {
        inner.mSetter(knob, inner.Parse(text));
        EXPECT_EQ(inner.mGetter(knob).ToInt(), value) << text;
    }
    EXPECT_THROW(inner.Parse("top"), Quilvane::CException);
    EXPECT_EQ(inner.mGetter(knob).ToInt(), 2);
}
} // namespace
