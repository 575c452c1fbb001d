// A slider's binding reads the title and colour of its tooltip line from the
// slider's element ("param-tooltip-name", "param-tooltip-color", with the
// style as fallback and constants applied); without them the line carries
// the parameter's name and no colour.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "SliderFixture.h"

#include "DeclarativeUI/TooltipEntry.h"

#include <string>
#include <vector>

namespace
{
using namespace slidertest;
using SliderTooltipLineTest = SliderFixture;

TEST_F(SliderTooltipLineTest, TheElementNamesAndColoursTheTooltipLine)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="Named" param="Volume" w="40" h="40" param-tooltip-name="Level"
                                       param-tooltip-color="FF112233"/>
                             <softbar title="Styled" param="Volume" type="ghost" x="50" w="20" h="60"
                                      predefined-style="tip"/>
                             <softknob title="Plain" param="Volume" x="100" w="40" h="40"/>)",
                          R"(<predefined-styles><predefined-style title="tip" param-tooltip-name="From style"
                                 param-tooltip-color="80FF0000"/></predefined-styles>)"))
        << mModel->GetBuildError();
    struct Case
    {
        const char* mSlider;
        std::string mTitle;
        std::uint32_t mColour;
    };
    // Without a title of its own the line carries the parameter's name.
    const std::string name = Built<lib::ISlider>("Plain").GetParamController(0)->GetName();
    ASSERT_FALSE(name.empty());
    for (const Case& c : {Case{"Named", "Level", 0xFF112233u}, Case{"Styled", "From style", 0x80FF0000u},
                          Case{"Plain", name, lib::TooltipEntry::kNoColour}})
    {
        std::vector<lib::TooltipEntry> entries;
        Built<lib::ISlider>(c.mSlider).FillTooltipEntries(entries);
        ASSERT_FALSE(entries.empty()) << c.mSlider;
        EXPECT_EQ(entries.front().mTitle, c.mTitle) << c.mSlider;
        EXPECT_EQ(entries.front().mColour, c.mColour) << c.mSlider;
    }
}
} // namespace
