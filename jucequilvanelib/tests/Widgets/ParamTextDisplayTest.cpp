// "paramtext" shows its parameter's value text, or a data parameter's bytes
// as text, and follows every change.

#include "ParamFixture.h"

#include "widgets/text/ParamTextDisplay.h"

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::ParamTextDisplay;

class ParamTextDisplayTest : public WidgetFixture
{
};

TEST_F(ParamTextDisplayTest, ItShowsTheValueTextOrTheDataText)
{
    ASSERT_TRUE(Build("paramtext.xml")) << mBuilder->GetBuildError();
    auto& number = BuiltAs<ParamTextDisplay>("Number");
    EXPECT_EQ(number.GetText(), std::to_string(0.0f));
    mBuilder->Controller(kVolume)->ChangeText("-6.0 dB");
    EXPECT_EQ(number.GetText(), "-6.0 dB");

    auto& bytes = BuiltAs<ParamTextDisplay>("Bytes");
    mBuilder->Controller(kFirstData + 1)->SetData("Warm pad", true);
    EXPECT_EQ(bytes.GetText(), "Warm pad");
}

TEST_F(ParamTextDisplayTest, WithUnitItWritesTheUnitAfterTheValueText)
{
    ASSERT_TRUE(Build("paramtext.xml")) << mBuilder->GetBuildError();
    auto& level = BuiltAs<ParamTextDisplay>("Level");
    auto& plain = BuiltAs<ParamTextDisplay>("Number");
    for (const unsigned id : {kPan, kVolume})
        mBuilder->Controller(id)->mUnit = "dB";
    mBuilder->Controller(kPan)->ChangeText("-6.0");
    mBuilder->Controller(kVolume)->ChangeText("-6.0");
    EXPECT_EQ(level.GetText(), "-6.0 dB");
    EXPECT_EQ(plain.GetText(), "-6.0");
    // A parameter without a unit shows its value text alone.
    mBuilder->Controller(kPan)->mUnit.clear();
    mBuilder->Controller(kPan)->ChangeText("12");
    EXPECT_EQ(level.GetText(), "12");
}
} // namespace
