// The colour registry and the colour texts of the GUI XML.

#include "LookAndFeelTestSupport.h"

#include "LogLinesCapture.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <iterator>
#include <optional>

namespace colourregistrytest
{
using namespace lookandfeeltest;
using ::testing::StartsWith;

class ColourRegistry : public LookAndFeelFixture
{
};

TEST_F(ColourRegistry, StartsWithTheBuiltInColours)
{
    const struct
    {
        const char* name;
        juce::uint32 argb;
    } cases[] = {
        {"combobox-text", 0xFFFFFFFF},   {"popupmenu-bg", 0xFF2E3033}, {"scrollbar-bg", 0x00FFFFFF},
        {"sc-hover", 0x00FFFFFF},        {"flint-blue", 0xFF008FF7},   {"label-active-orange", 0xFFFF9900},
        {"window-title-bg", 0xFF111015}, {"window-bg", 0xFF27272D},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AColour::GetInstance()->GetColour(c.name).getARGB(), c.argb) << c.name;
}

TEST_F(ColourRegistry, AnUnknownNameIsRedAndLoggedAtEachCall)
{
    testsupport::LogLinesCapture log({"gui"});
    REQUIRE_LOG_LINES(log);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(AColour::GetInstance()->GetColour("Window-bg").getARGB(), 0xFFFF0000u);
    const auto lines = log.LinesWith("[GetColour] Colour Window-bg not found.");
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(ColourRegistry, SetColourChangesOnlyExistingNames)
{
    AColour* registry = AColour::GetInstance();
    registry->SetColour("window-bg", juce::Colour(0xFF010203));
    EXPECT_EQ(registry->GetColour("window-bg").getARGB(), 0xFF010203u);
    EXPECT_THAT(ErrorText([&] { registry->SetColour("new-colour", juce::Colours::red); }),
                StartsWith("Colour new-colour not defined.(SetColour:"));
    EXPECT_EQ(registry->GetColour("new-colour").getARGB(), 0xFFFF0000u);
    // Released, the registry comes back with its defaults.
    CSingleton<AColour>::DestroyInstance();
    EXPECT_EQ(AColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF27272Du);
}

class ColourTexts : public LookAndFeelFixture
{
};

TEST_F(ColourTexts, TheDocumentedExamples)
{
    EXPECT_EQ(AColour::ParseColour(mShared, "#FF0000").getARGB(), 0xFFFF0000u);
    EXPECT_EQ(AColour::ParseColour(mShared, "accent/50").getARGB(), 0x80008FF7u);
    EXPECT_EQ(AColour::ParseColour(mShared, "mix(red,blue,2)"), juce::Colours::blue);
    EXPECT_THAT(ErrorText([&] { AColour::ParseColour(mShared, "#fff"); }),
                StartsWith("Attribute color malformed #fff("));
}

TEST_F(ColourTexts, ANameOrHexadecimalTextReadsTheSameEachTimeItIsAsked)
{
    struct Case
    {
        const char* text;
        std::optional<juce::uint32> argb;
    };
    const Case cases[] = {
        {"red", 0xFFFF0000u},      {"Red", 0xFFFF0000u},        {" red ", 0xFFFF0000u},     {"blue", 0xFF0000FFu},
        {"white", 0xFFFFFFFFu},    {"White", std::nullopt},     {"#80ff0000", 0x80FF0000u}, {"#FF0000", 0xFFFF0000u},
        {"0x00ff00", 0xFF00FF00u}, {"0XFF0000FF", 0xFF0000FFu}, {"#ff000", std::nullopt},   {"#gg0000", std::nullopt},
        {"", std::nullopt},        {"0x", std::nullopt},        {"nocolour", std::nullopt},
    };
    const auto expect = [](const Case& c) {
        const std::optional<juce::Colour> colour = AColour::TryParseColour(c.text);
        ASSERT_EQ(colour.has_value(), c.argb.has_value()) << "'" << c.text << "'";
        if (colour)
        {
            EXPECT_EQ(colour->getARGB(), *c.argb) << "'" << c.text << "'";
        }
    };
    for (const Case& c : cases)
        expect(c);
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c)
        expect(*c);
    // More texts than are remembered at once, each with its own value, then the first ones again.
    for (juce::uint32 i = 0; i < 5000; ++i)
    {
        const juce::uint32 argb = 0x12000000u + i * 0x10001u;
        char text[16];
        std::snprintf(text, sizeof(text), "#%08X", static_cast<unsigned>(argb));
        const std::optional<juce::Colour> colour = AColour::TryParseColour(text);
        ASSERT_TRUE(colour.has_value()) << text;
        ASSERT_EQ(colour->getARGB(), argb) << text;
    }
    for (const Case& c : cases)
        expect(c);
}

TEST_F(ColourTexts, NumbersThatDoNotReadGiveTheMalformedColourError)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"accent/abc", "Attribute color malformed accent/abc. Expecting color formated as COLOR_NAME/alpha_value.("},
        {"accent/1e99", "Attribute color malformed accent/1e99. Expecting color formated as COLOR_NAME/alpha_value.("},
        {"mix(red,blue,1000000000000000000000000000000000000000000000)",
         "Attribute color malformed mix(red,blue,1000000000000000000000000000000000000000000000). Expecting color "
         "formated as mix(colorA,colorB,amountOfB).("},
    };
    for (const auto& c : cases)
    {
        try
        {
            AColour::ParseColour(mShared, c.text);
            ADD_FAILURE() << c.text << " parsed";
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_THAT(error.what(), StartsWith(c.message)) << c.text;
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << c.text << " escaped as a standard exception: " << error.what();
        }
    }
    // A number followed by other characters reads its leading part.
    EXPECT_EQ(AColour::ParseColour(mShared, "accent/ 50%").getARGB(), 0x80008FF7u);
}

TEST_F(ColourTexts, MacroSyntaxLeavesUnknownReferencesToTheLastStep)
{
    mShared.mMacroSyntax = true;
    mShared.mStringConstants = {{"c", "accent"}, {"g", "#00FF00"}};
    EXPECT_EQ(AColour::ParseColour(mShared, "${c}").getARGB(), 0xFF008FF7u);
    EXPECT_EQ(AColour::ParseColour(mShared, "${g}").getARGB(), 0xFF00FF00u);
    EXPECT_THAT(ErrorText([&] { AColour::ParseColour(mShared, "${nothing}"); }),
                StartsWith("In string \"${nothing}\", constant not found: nothing("));
}

TEST_F(ColourTexts, AttributesFallBackToTheStyleNode)
{
    Quilvane::ParsedXmlDocument node("<w bg=\"accent\"/>", false, "inline");
    Quilvane::ParsedXmlDocument style("<s bg=\"red\" fg=\"#0000FF\" empty=\"\"/>", false, "inline");
    EXPECT_EQ(AColour::GetColourAttribute("bg", node.FirstNode(), style.FirstNode(), mShared, "knob").getARGB(),
              0xFF008FF7u);
    EXPECT_EQ(AColour::GetColourAttribute("fg", node.FirstNode(), style.FirstNode(), mShared, "knob").getARGB(),
              0xFF0000FFu);
    EXPECT_THAT(ErrorText([&] { AColour::GetColourAttribute("hl", node.FirstNode(), nullptr, mShared, "knob"); }),
                StartsWith("knob: Attribute (hl) required not defined"));
    EXPECT_FALSE(AColour::FindColourAttribute("hl", node.FirstNode(), style.FirstNode(), mShared).has_value());
    EXPECT_EQ(*AColour::FindColourAttribute("fg", node.FirstNode(), style.FirstNode(), mShared),
              juce::Colour(0xFF0000FF));
    EXPECT_THAT(ErrorText([&] { AColour::FindColourAttribute("empty", node.FirstNode(), style.FirstNode(), mShared); }),
                StartsWith("Attribute color empty("));
    EXPECT_THAT(ErrorText([&] { AColour::GetColourFromAttribute(nullptr, mShared); }),
                StartsWith("Attribute color empty - should be tested before calling function("));
}
} // namespace colourregistrytest
