// The about panel built from GUI XML: its labels take the product's version
// and name, the build architecture and the build time unless the XML gave
// them a text; it is the popup the builder's "About" opens, and a click on
// its content, a click beside it or Escape closes it.

#include "FrameWindowFixture.h"

#include "widgets/frame/AboutPanel.h"

#include <regex>

namespace aboutpaneltest
{
namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::AboutPanel;
using Quilvane::JuceQuilvaneLib::ATopLevelComponent;

class AboutPanelTest : public FrameWindowFixture
{
protected:
    AboutPanelTest() { AboutPanel::SetProductFacts("2.0.2.6369", "Orvella"); }
    ~AboutPanelTest() override { AboutPanel::SetProductFacts({}, {}); }

    std::string TextOf(const std::string& name) { return BuiltAs<ui::SmartComponent>(name).GetText(); }
    /** A press and release in place on the component. */
    void Click(juce::Component& component)
    {
        const juce::Point<float> at(5.0f, 5.0f);
        mTime += 20;
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), at,
                                     juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                     &component, juce::Time(mTime), at, juce::Time(mTime), 1, false);
        component.mouseDown(event);
        component.mouseUp(event);
    }
};

TEST_F(AboutPanelTest, TheLabelsShowTheProductAndItsBuild)
{
    ASSERT_TRUE(Build("aboutpanel.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(TextOf("AboutPanel_Version"), "2.0.2.6369");
    EXPECT_EQ(TextOf("AboutPanel_Name"), "Orvella");
    EXPECT_EQ(TextOf("AboutPanel_BuildArch"), "(x64)");
    EXPECT_TRUE(std::regex_match(TextOf("AboutPanel_BuildTime"),
                                 std::regex(R"([A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}-[0-9]{2}:[0-9]{2}:[0-9]{2}_6369)")))
        << TextOf("AboutPanel_BuildTime");
    auto& panel = BuiltAs<AboutPanel>("AboutPanel");
    EXPECT_EQ(panel.GetOptions(), 27);
    // A label the XML gave a text keeps it; the missing build time is skipped.
    EXPECT_EQ(TextOf("Other About_Version"), "given");
    EXPECT_EQ(TextOf("Other About_Name"), "Orvella");
    EXPECT_FALSE(BuiltAs<AboutPanel>("Other About").HasOption(ATopLevelComponent::kCloseOnClick));
}

TEST_F(AboutPanelTest, AboutOpensItAndAClickOrEscapeClosesIt)
{
    ASSERT_TRUE(Build("aboutpanel.xml")) << mBuilder->GetBuildError();
    auto& panel = BuiltAs<AboutPanel>("AboutPanel");
    auto& content = BuiltAs<ui::SmartComponent>("AboutPanel_Content");
    const std::vector<std::pair<const char*, std::function<void()>>> closers = {
        {"a click on the content", [&] { Click(content); }},
        {"a click on a label of the content",
         [&] {
             auto& label = BuiltAs<ui::SmartComponent>("AboutPanel_Version");
             // The label lets the click through to the content under it.
             bool self = true, children = true;
             label.getInterceptsMouseClicks(self, children);
             EXPECT_FALSE(self);
             Click(content);
         }},
        {"a click beside it", [&] { Click(panel.GetTransparentPanel()); }},
        {"Escape", [&] { panel.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }}};
    for (const auto& [what, close] : closers)
    {
        mBuilder->DebugTools().OpenAboutBox();
        ASSERT_TRUE(panel.isVisible()) << what;
        EXPECT_TRUE(panel.GetTransparentPanel().isVisible()) << what;
        close();
        EXPECT_FALSE(panel.isVisible()) << what;
    }
    EXPECT_TRUE(mLog.LinesWith("No component called AboutPanel").empty());
}
} // namespace
} // namespace aboutpaneltest
