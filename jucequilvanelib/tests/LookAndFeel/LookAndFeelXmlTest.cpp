// The look-and-feel's settings, its "lookandfeel" node and its fonts.

#include "LookAndFeelTestSupport.h"

#include "Utils/AFont.h"

#include "LogLinesCapture.h"

#include <gmock/gmock.h>

namespace lookandfeelxmltest
{
using namespace lookandfeeltest;
using ::testing::StartsWith;

class LookAndFeelXml : public LookAndFeelFixture
{
};

TEST_F(LookAndFeelXml, ConstructionGivesTheDefaultSettingsAndColours)
{
    BaseLookAndFeel look("plain");
    EXPECT_EQ(look.GetConstant("combo-roundedcorner"), 5.0f);
    EXPECT_EQ(look.GetConstant("scrollbar-thumbindent"), 2.0f);
    EXPECT_EQ(look.GetConstant("popupmenu-item-height"), 32.0f);
    EXPECT_EQ(look.GetString("popupmenu-tick-icon"), "");
    EXPECT_TRUE(look.UsesToolkitToggleDrawing());
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xFF2E3033u);
    EXPECT_EQ(look.findColour(BaseLookAndFeel::PopupMenuSeparatorColourId).getARGB(), 0xFFF0F0F0u);
    EXPECT_EQ(look.findColour(juce::ScrollBar::backgroundColourId).getARGB(), 0x00FFFFFFu);
    EXPECT_EQ(look.findColour(juce::TextButton::textColourOnId).getARGB(), 0xFF99B9E7u);
    EXPECT_EQ(look.findColour(juce::TooltipWindow::outlineColourId).getARGB(), 0xFF9AE6FFu);
}

TEST_F(LookAndFeelXml, TheApplicationNodeWritesTheRegistryAndTheToolkitColours)
{
    LookAndFeelFile file("application.xml");
    ASSERT_NE(file.Node(), nullptr);
    ALookAndFeel& look = Application();
    EXPECT_TRUE(look.InitFromXML(file.Node(), mShared));

    AColour* registry = AColour::GetInstance();
    EXPECT_EQ(registry->GetColour("window-bg"), juce::Colours::blue);
    EXPECT_EQ(registry->GetColour("popupmenu-text").getARGB(), 0x80008FF7u);
    // The included file comes after the node's own colour, so its colour wins.
    EXPECT_EQ(registry->GetColour("popupmenu-bg").getARGB(), 0xFF654321u);
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xFF654321u);
    EXPECT_EQ(look.findColour(BaseLookAndFeel::PopupMenuSeparatorColourId).getARGB(), 0xFF00FF00u);
    for (const int id : {juce::ComboBox::textColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId})
        EXPECT_EQ(look.findColour(id), juce::Colours::green) << id;

    EXPECT_EQ(look.GetConstant("combo-roundedcorner"), 0.0f);
    EXPECT_EQ(look.GetConstant("popupmenu-item-height"), 0.0f); // not a number: atof gives 0
    EXPECT_EQ(look.GetString("popupmenu-tick-icon"), "TICK");
    EXPECT_FALSE(look.UsesToolkitToggleDrawing());
}

TEST_F(LookAndFeelXml, WithoutANodeTheCustomisableColoursComeFromTheRegistry)
{
    ALookAndFeel& look = Application();
    look.setColour(juce::ComboBox::arrowColourId, juce::Colours::red);
    AColour::GetInstance()->SetColour("combobox-text", juce::Colour(0xFF445566));
    EXPECT_TRUE(look.InitFromXML(nullptr, mShared));
    EXPECT_EQ(look.findColour(juce::ComboBox::arrowColourId).getARGB(), 0xFF445566u);
    EXPECT_EQ(look.GetConstant("combo-roundedcorner"), 5.0f);
}

TEST_F(LookAndFeelXml, APrivateNodeSetsOnlyTheCustomisableColoursOnItself)
{
    BaseLookAndFeel look("private");
    LookAndFeelText node(
        "<colour name=\"scrollbar-thumb\" value=\"#FF00FF\"/><colour name=\"window-bg\" value=\"red\"/>");
    EXPECT_THAT(ErrorText([&] { look.InitFromXML(node.Node(), mShared); }),
                StartsWith("Colour window-bg is not a part of the colors available for look'n'feel "
                           "customization.(operator():"));
    // The child before the failing one keeps its effect; the registry is untouched.
    EXPECT_EQ(look.findColour(juce::ScrollBar::thumbColourId).getARGB(), 0xFFFF00FFu);
    EXPECT_EQ(AColour::GetInstance()->GetColour("scrollbar-thumb").getARGB(), 0xFF878584u);
    EXPECT_EQ(AColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF27272Du);
}

TEST_F(LookAndFeelXml, MalformedNodesNameTheirFault)
{
    const struct
    {
        const char* children;
        const char* message;
    } cases[] = {
        {"<Colour name=\"popupmenu-bg\" value=\"red\"/>",
         "[XML] Invalid Node in LookAndFeel: Colour(jucequilvanelib/src/ALookAndFeel:"},
        {"<constants name=\"combo-height\" value=\"3\"/>",
         "Attribute combo-height not initialized on lookandfeel CTOR(InitFromXML:"},
        {"<string name=\"tick\" value=\"x\"/>", "Attribute tick not initialized on lookandfeel <string>(InitFromXML:"},
        {"<colour name=\"popupmenu-bg\"/>", "Attribute (value) required not defined(jucequilvanelib/src/ALookAndFeel:"},
        {"<constants value=\"1\"/>", "Attribute (name) required not defined(jucequilvanelib/src/ALookAndFeel:"},
        {"<xmlfile/>", "Attribute (filename) required not defined(jucequilvanelib/src/ALookAndFeel:"},
        {"<colour name=\"popupmenu-bg\" value=\"#fff\"/>", "Attribute color malformed #fff("},
        {"<xmlfile filename=\"included/norootnode.xml\"/>", "rootnode in file "},
        {"<colour name=\"no-such-colour\" value=\"red\"/>", "Colour no-such-colour not defined.(SetColour:"},
    };
    for (const auto& c : cases)
    {
        LookAndFeelText node(c.children);
        EXPECT_THAT(ErrorText([&] { Application().InitFromXML(node.Node(), mShared); }), StartsWith(c.message))
            << c.children;
    }
}

TEST_F(LookAndFeelXml, ACopyTakesTheColoursAndTheSettingsOfABaseLookAndFeel)
{
    juce::LookAndFeel_V4 toolkit;
    toolkit.setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xFF0A0B0C));
    toolkit.setColour(BaseLookAndFeel::PopupMenuSeparatorColourId, juce::Colour(0xFF111111));
    BaseLookAndFeel fromToolkit("copy", toolkit);
    EXPECT_EQ(fromToolkit.findColour(juce::ComboBox::backgroundColourId).getARGB(), 0xFF0A0B0Cu);
    // The separator colour is not among the copied ones.
    EXPECT_EQ(fromToolkit.findColour(BaseLookAndFeel::PopupMenuSeparatorColourId).getARGB(), 0xFFF0F0F0u);
    EXPECT_EQ(fromToolkit.GetConstant("combo-txt-padding"), 2.0f);

    BaseLookAndFeel original("original");
    LookAndFeelText node("<constants name=\"combo-txt-padding\" value=\"7\"/><string name=\"popupmenu-submenu-icon\" "
                         "value=\"&gt;\"/><user_togglebutton/>");
    original.InitFromXML(node.Node(), mShared);
    original.SetPopupMenuFont(juce::Font(23.0f));
    BaseLookAndFeel copy("copy", original);
    EXPECT_EQ(copy.GetConstant("combo-txt-padding"), 7.0f);
    EXPECT_EQ(copy.GetString("popupmenu-submenu-icon"), ">");
    EXPECT_FALSE(copy.UsesToolkitToggleDrawing());
    EXPECT_EQ(copy.getPopupMenuFont().getHeight(), 23.0f);
}

TEST_F(LookAndFeelXml, FontsComeFromTheResourcesFontsFolder)
{
    BaseLookAndFeel look("fonts");
    EXPECT_EQ(look.GetMenuFont().getTypefaceName(), "Inter");
    EXPECT_EQ(look.GetMenuFont().getHeight(), 32.0f);
    EXPECT_EQ(look.GetFontAwesomeFont().getTypefaceName(), "FontAwesome");
    EXPECT_EQ(look.GetIconFont().getTypefaceName(), "DejaVu Sans");

    look.ScalePopupMenuFont(0.5f);
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 16.0f);
    EXPECT_EQ(look.getPopupMenuFont().getTypefaceName(), "Inter");
    look.ScalePopupMenuFont(0.0f);
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 0.1f);
}

TEST_F(LookAndFeelXml, AMissingFontIsLoggedAndReplacedByTheDefault)
{
    testsupport::LogLinesCapture log({"gui"});
    REQUIRE_LOG_LINES(log);
    const juce::Font font = Quilvane::JuceQuilvaneLib::AFont::GetInstance()->LoadTypeface("Missing.ttf");
    EXPECT_EQ(font.getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_EQ(log.LinesWith("Font Missing.ttf could not be loaded.").size(), 1u);
}

TEST_F(LookAndFeelXml, WithTheCaseCheckOnEachFontFileIsChecked)
{
    CSingleton<Quilvane::JuceQuilvaneLib::AFont>::DestroyInstance();
    auto* fonts = Quilvane::JuceQuilvaneLib::AFont::GetInstance();
    fonts->SetCaseCheckEnabled(true);
    EXPECT_FALSE(fonts->HasCheckedPaths());
    EXPECT_EQ(fonts->LoadTypeface("Inter-Regular.ttf").getTypefaceName(), "Inter");
    EXPECT_TRUE(fonts->HasCheckedPaths());
    CSingleton<Quilvane::JuceQuilvaneLib::AFont>::DestroyInstance();
}

TEST_F(LookAndFeelXml, TheApplicationLookAndFeelReleasesTheRegistries)
{
    Application();
    AColour::GetInstance()->SetColour("window-bg", juce::Colours::red);
    Quilvane::JuceQuilvaneLib::AFont::GetInstance();
    CSingleton<ALookAndFeel>::DestroyInstance();
    EXPECT_FALSE(CSingleton<AColour>::Exists());
    EXPECT_FALSE(CSingleton<Quilvane::JuceQuilvaneLib::AFont>::Exists());
    EXPECT_EQ(AColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF27272Du);
}
} // namespace lookandfeelxmltest
