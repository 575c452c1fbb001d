// The column separator: where a copy goes for one and several entries per
// row and for the browser's models, its name from the model, and the two
// attributes read from its element.

#include "../GuiToolkitEnvironment.h"

#include "MultiColumnBrowser/MCBSeparator.h"
#include "Utils/SShared.h"
#include "graphics/ADrawable.h"
#include "graphics/Gradient.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <string>

namespace MCBSeparatorTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
using Sep = lib::MCBSeparator;
constexpr std::size_t kNone = Sep::kNone;

TEST(MCBSeparatorTest, CopiesArePlacedAfterTheirEntry)
{
    struct Case
    {
        const char* what;
        float scale;
        juce::Rectangle<int> model;
        bool vertical;
        std::size_t index;
        std::size_t perRow;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        {"one per row, first gap", 1.0f, {0, 10, 100, 2}, false, 0, 1, {0, 40, 100, 2}},
        {"one per row, fourth gap", 1.0f, {0, 10, 100, 2}, false, 3, 1, {0, 166, 100, 2}},
        {"two per row, before row 1", 1.0f, {0, 0, 204, 2}, false, 1, 2, {0, 40, 204, 2}},
        {"two per row, before row 2", 1.0f, {0, 0, 204, 2}, false, 3, 2, {0, 80, 204, 2}},
        {"in row 0", 1.0f, {2, 0, 4, 40}, true, 0, 2, {102, 0, 4, 40}},
        {"in row 1", 1.0f, {2, 0, 4, 40}, true, 2, 2, {102, 40, 4, 40}},
        {"the browser's model", 2.0f, {3, 5, 100, 2}, false, 0, kNone, {6, 10, 200, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sep::ComputeBounds(c.scale, c.model, c.vertical, c.index, c.perRow, 40.0f, 100.0f), c.expected)
            << c.what;
}

TEST(MCBSeparatorTest, ACopyIsNamedAfterItsModelAndTakesItsOrientation)
{
    Sep model("RowSep", nullptr);
    model.setBounds(0, 10, 100, 2);
    model.mIsVertical = false;
    Sep copy("tmp", nullptr);
    copy.mSeparatorIndex = 4;
    copy.CopyLookFromModel(model, 4, 1, 40.0f, 100.0f);
    EXPECT_EQ(copy.getName(), "RowSep_4");
    EXPECT_EQ(copy.getBounds(), juce::Rectangle<int>(0, 208, 100, 2));
    Sep kept("tmp", nullptr);
    model.mIsVertical = true;
    kept.CopyLookFromModel(model, kNone, kNone, 0.0f, 0.0f);
    EXPECT_EQ(kept.getName(), "RowSep");
    EXPECT_TRUE(kept.mIsVertical);
    EXPECT_EQ(kept.getBounds(), juce::Rectangle<int>(0, 10, 100, 2));
}

TEST(MCBSeparatorTest, ACopyHoldsTheModelsResolvedLookAsItsOwn)
{
    const juce::Colour fill(0xFF336699u), text(0xFFCC0000u), background(0xFF202020u);
    lib::ADrawable parent("style");
    parent.GetForeground().SetColour(fill);
    parent.SetBorderSides(lib::ADrawable::kTop | lib::ADrawable::kBottom);
    parent.GetTextPart().SetEllipsize(true);
    parent.SetTextColour(text);
    parent.SetBackgroundColour(background);
    lib::Gradient gradient;
    gradient.mStops = {{0.0f, fill}, {1.0f, text}};
    gradient.mMirror = true;
    parent.GetForeground().SetGradient(gradient);
    Sep styled("Styled", nullptr);
    styled.GetDrawable().SetParent(&parent);
    Sep plain("Plain", nullptr);

    Sep fromStyled("tmp", nullptr);
    fromStyled.CopyLookFromModel(styled, kNone, kNone, 0.0f, 0.0f);
    Sep fromPlain("tmp", nullptr);
    fromPlain.CopyLookFromModel(plain, kNone, kNone, 0.0f, 0.0f);
    // The copies have no parent drawable: what they show is their own.
    const lib::ADrawable& a = fromStyled.GetDrawable();
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(a.GetForeground().GetColour(), fill);
    EXPECT_EQ(a.GetBorderSides(), lib::ADrawable::kTop | lib::ADrawable::kBottom);
    EXPECT_TRUE(a.GetTextPart().GetEllipsize());
    EXPECT_EQ(a.GetTextPart().GetColour(), text);
    EXPECT_EQ(a.GetBackground().GetColour(), background);
    EXPECT_TRUE(a.GetForeground().HasOwnGradient());
    EXPECT_TRUE(a.GetForeground().GetGradient() == gradient);
    const lib::ADrawable& b = fromPlain.GetDrawable();
    EXPECT_EQ(b.GetBorderSides(), lib::ADrawable::kAllSides);
    EXPECT_FALSE(b.GetTextPart().GetEllipsize());
    EXPECT_EQ(b.GetBackground().GetColour(), plain.GetDrawable().GetBackground().GetColour());
}

TEST(MCBSeparatorTest, ListNamesAndOrientationAreReadFromTheElement)
{
    lib::DeclarativeUI::SShared shared;
    struct Case
    {
        std::string xml;
        std::vector<std::string> names;
        bool vertical;
    };
    const Case cases[] = {
        {R"(<MCBItemseparator list-names="Types;Presets" is-vertical="true"/>)", {"Types", "Presets"}, true},
        {R"(<MCBItemseparator list-names="Types" is-vertical="0"/>)", {"Types"}, false},
        {"<MCBItemseparator/>", {}, false},
    };
    for (const Case& c : cases)
    {
        std::string text = c.xml;
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        auto built = Sep::CreateFromXML(document.first_node(), "S", shared);
        auto& separator = dynamic_cast<Sep&>(*built);
        EXPECT_EQ(separator.mListNames, c.names) << c.xml;
        EXPECT_EQ(separator.mIsVertical, c.vertical) << c.xml;
    }
    std::string bad = R"(<MCBItemseparator list-names="Types" is-vertical="sideways"/>)";
    rapidxml::xml_document<> document;
    document.parse<0>(bad.data());
    EXPECT_ANY_THROW(Sep::CreateFromXML(document.first_node(), "S", shared));
}
} // namespace MCBSeparatorTest
