// The dynamic list copies shadows, progress bars and spinners of its template
// as widgets of their own kind with the template's settings.

#include "SlotFixture.h"

#include "widgets/controls/Spinner.h"
#include "widgets/lists/DynaList.h"
#include "widgets/meters/StatusBars.h"
#include "widgets/painting/Shadower.h"

namespace
{
using namespace framemoretest;
using Quilvane::JuceQuilvaneLib::DynaList;
using Quilvane::JuceQuilvaneLib::ProgressBar;
using Quilvane::JuceQuilvaneLib::Shadower;
using Quilvane::JuceQuilvaneLib::Spinner;

class DynaListCloneTest : public SlotFixture
{
};

TEST_F(DynaListCloneTest, ShadowsProgressBarsAndSpinnersAreCopiedWithTheirSettings)
{
    ASSERT_TRUE(Build("dynalist-clones.xml")) << mBuilder->GetBuildError();
    auto& list = BuiltAs<DynaList>("D");
    ASSERT_EQ(list.GetElements().size(), 2u);
    auto& sourceShade = BuiltAs<Shadower>("shade");
    auto& sourceSpin = BuiltAs<Spinner>("spin");
    for (ui::SmartComponent* element : list.GetElements())
    {
        const std::string prefix = element->GetName().substr(0, 1);
        SCOPED_TRACE(prefix);
        auto* shade = dynamic_cast<Shadower*>(element->FindChild(prefix + "shade", true));
        ASSERT_NE(shade, nullptr);
        EXPECT_EQ(shade->GetPaintedRadius(), sourceShade.GetPaintedRadius());
        EXPECT_EQ(shade->GetPaintedOffset(), sourceShade.GetPaintedOffset());
        EXPECT_FLOAT_EQ(shade->mOpacity, 0.7f);
        EXPECT_NE(dynamic_cast<ProgressBar*>(element->FindChild(prefix + "bar", true)), nullptr);
        auto* spin = dynamic_cast<Spinner*>(element->FindChild(prefix + "spin", true));
        ASSERT_NE(spin, nullptr);
        EXPECT_FLOAT_EQ(spin->GetAngleStep(), sourceSpin.GetAngleStep());
    }
}
} // namespace
