// The eleven paragraph styles: names and numbers both ways, the strict
// lookups' error, and the per-style look read from a widget's node with
// predefined styles and the required attributes.

#include "Tutorials/TutoTextStyles.h"
#include "Utils/SShared.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace TutoTextStylesTest
{
using namespace Quilvane::JuceQuilvaneLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(TutoTextStyles, NamesAndNumbersMatchBothWays)
{
    EXPECT_THAT(TutoTextStyles::Names, ElementsAre("title", "header", "body", "header2", "body2", "header3", "body3",
                                                   "tips", "image", "maintitle", "above-header"));
    for (int style = 0; style < TutoTextStyles::kCount; ++style)
    {
        EXPECT_EQ(TutoTextStyles::FromName(TutoTextStyles::ToName(style)), style);
        EXPECT_EQ(TutoTextStyles::FromChooserId(style), style);
    }
    EXPECT_EQ(TutoTextStyles::FromName("image"), kTutoImage);
    EXPECT_EQ(TutoTextStyles::FromChooserId(10), 10);
}

TEST(TutoTextStyles, UnknownNamesAndNumbersAreAbsentOrRaiseTheOutOfRangeError)
{
    EXPECT_FALSE(TutoTextStyles::FindName("Title").has_value()) << "names are case sensitive";
    EXPECT_FALSE(TutoTextStyles::FindStyle(11).has_value());
    EXPECT_FALSE(TutoTextStyles::FindStyle(-1).has_value());
    for (const auto& call : std::vector<std::function<void()>>{[] { TutoTextStyles::FromName("Title"); },
                                                               [] { TutoTextStyles::ToName(11); },
                                                               [] { TutoTextStyles::FromChooserId(11); }})
    {
        try
        {
            call();
            ADD_FAILURE() << "no error";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ(error.what(), "unordered_map::at: key not found");
        }
    }
}

class StyleFormats : public ::testing::Test
{
protected:
    /** Reads the formats of the document's first element. */
    std::string Read(std::string text, bool withTextX)
    {
        mText = std::move(text);
        mDocument.clear();
        mDocument.parse<0>(mText.data());
        rapidxml::xml_node<>* root = mDocument.first_node();
        if (rapidxml::xml_node<>* style = root->first_node("predefined-style"))
            mShared.mPredefinedStyles["bright"] = style;
        try
        {
            ReadStyleFormats(root->first_node("widget"), mShared, mFormats, withTextX);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "";
    }

    std::string mText;
    rapidxml::xml_document<> mDocument;
    DeclarativeUI::SShared mShared;
    TutoStyleFormats mFormats;
};

TEST_F(StyleFormats, ANodeWithoutStyleChildrenKeepsTheDefaults)
{
    ASSERT_EQ(Read("<r><widget><other fontsize=\"3\"/></widget></r>", true), "");
    for (const TutoStyleFormat& format : mFormats)
    {
        EXPECT_FLOAT_EQ(format.fontSize, 26.0f);
        EXPECT_EQ(format.textColour.getARGB(), 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(format.textY, 8.0f);
        EXPECT_FLOAT_EQ(format.textX, 0.0f);
        EXPECT_FALSE(format.uppercase);
    }
}

TEST_F(StyleFormats, AttributesComeFromTheChildThenItsPredefinedStyle)
{
    ASSERT_EQ(Read(R"(<r><predefined-style title="bright" uppercase="true" text-color="FF102030"/>
        <widget>
          <header predefined-style="bright" font="missing.ttf" fontsize="10+4" text-y="3" text-x="2"/>
          <header font="x.ttf" fontsize="99" text-color="FF000000" text-y="1" text-x="1"/>
          <tips font="x.ttf" fontsize="12" text-color="FF445566" text-y="5" text-x="7" uppercase="0"/>
        </widget></r>)",
                   true),
              "");
    const TutoStyleFormat& header = mFormats[kTutoHeader];
    EXPECT_FLOAT_EQ(header.fontSize, 14.0f) << "only the first child of a style is read";
    EXPECT_EQ(header.textColour.getARGB(), 0xFF102030u);
    EXPECT_TRUE(header.uppercase);
    EXPECT_FLOAT_EQ(header.textY, 3.0f);
    EXPECT_FLOAT_EQ(header.textX, 2.0f);
    EXPECT_EQ(mFormats[kTutoTips].textColour.getARGB(), 0xFF445566u);
    EXPECT_FALSE(mFormats[kTutoTips].uppercase);
    EXPECT_FLOAT_EQ(mFormats[kTutoBody].fontSize, 26.0f);
}

TEST_F(StyleFormats, AMissingRequiredAttributeOrStyleStopsTheReading)
{
    EXPECT_THAT(Read(R"(<r><widget><body2 font="x.ttf" text-color="FF000000" text-y="1"/></widget></r>)", false),
                HasSubstr("Attribute (fontsize) required not defined"));
    EXPECT_THAT(
        Read(R"(<r><widget><tips font="x.ttf" fontsize="1" text-color="FF000000" text-y="1"/></widget></r>)", true),
        HasSubstr("Attribute (text-x) required not defined"));
    EXPECT_EQ(
        Read(R"(<r><widget><tips font="x.ttf" fontsize="1" text-color="FF000000" text-y="1"/></widget></r>)", false),
        "")
        << "the text display reads no text-x";
    EXPECT_THAT(Read(R"(<r><widget><tips predefined-style="dim" font="x.ttf"/></widget></r>)", false),
                HasSubstr("Style dim not existing"));
}
} // namespace TutoTextStylesTest
