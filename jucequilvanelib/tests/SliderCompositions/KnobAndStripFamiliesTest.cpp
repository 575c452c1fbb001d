// The composed soft knobs, soft image knobs, sliding knobs and image sliders
// of every type: each is built from GUI XML and from its names, reports both,
// hands its attributes to a clone made from those names, and paints; an
// unknown type is reported with the view's name; a slider whose set-up fails
// is left registered nowhere.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FamilyChecks.h"
#include "KnobAndStripFixture.h"

#include "widgets/sliders/Sliders.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace
{
using namespace knobstest;
using KnobAndStripFamiliesTest = KnobAndStripFixture;

using compositionstest::PaintErrors;

TEST_F(KnobAndStripFamiliesTest, EveryTypeIsBuiltNamedCopiedToACloneByNamesAndPainted)
{
    std::size_t pairs = 0;
    for (const std::string& view : kKnobAndStripViews)
    {
        std::vector<std::string> types = BuiltTypeNames(view);
        // Every featured type has its composition over the view.
        ASSERT_EQ(types.size(), lib::kSliderTagCount - 1) << view;
        types.insert(types.begin(), "");
        std::string components;
        for (std::size_t index = 0; index < types.size(); ++index)
            components += Element(view, types[index], "E" + std::to_string(index), " hittest-radius=\"0.9\"");
        ASSERT_TRUE(BuildComponents(components)) << view << ": " << mModel->GetBuildError();

        for (std::size_t index = 0; index < types.size(); ++index)
        {
            const std::string& type = types[index];
            SCOPED_TRACE(view + " '" + type + "'");
            if (compositionstest::CheckBuiltAndClone(Built<lib::ISlider>("E" + std::to_string(index)), view, type,
                                                     mModel.get(), mLog))
                ++pairs;
        }
    }
    // Every featured type of the four views was met once.
    std::size_t expected = 0;
    for (const std::string& view : kKnobAndStripViews)
        expected += BuiltTypeNames(view).size();
    EXPECT_EQ(pairs, expected);
}

TEST_F(KnobAndStripFamiliesTest, ASliderMadeFromNamesWithoutAParameterPaintsNothingOfItsGhost)
{
    compositionstest::CheckUnboundSlidersPaint(kKnobAndStripViews, {"", "ghost"}, mLog);
}

TEST_F(KnobAndStripFamiliesTest, AnUnknownTypeIsReportedWithTheNameOfItsView)
{
    for (const std::string& view : kKnobAndStripViews)
        for (const std::string& text : compositionstest::UnknownTypeElements(view, ViewAttributes(view)))
        {
            EXPECT_FALSE(BuildComponents(text)) << text;
            EXPECT_NE(mModel->GetBuildError().find(compositionstest::UnknownTypeError(view)), std::string::npos)
                << mModel->GetBuildError();
        }
}

TEST_F(KnobAndStripFamiliesTest, ASliderWhoseSetUpFailsIsLeftRegisteredNowhere)
{
    compositionstest::CheckFailedSetUpsLeaveNothing(
        {
            {R"(<slidingknob param="Volume" type="fader" fader-size="8" thumb-position="middle"/>)",
             "thumb-position unknown: 'middle'"},
            {R"(<imageslider param="Volume" type="ghost" image="dial_5.qstr" hover-image="none_5.qstr"/>)",
             "Can't find (hover) image strip none_5.qstr"},
            {R"(<imageslider param="Volume" type="discretized" image="nothing.png"/>)", "image-nb"},
            {R"(<softknob param="Volume" type="mousedownparam"/>)", "mouse-down-param"},
        },
        R"(<slidingknob param="Volume" type="fader" fader-size="8" thumb-position="left"/>)", mModel.get());
}
} // namespace
