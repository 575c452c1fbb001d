// The stock controls as the look-and-feel draws them, read back from
// component snapshots (the popup menu on a virtual X server's desktop).

#include "LookAndFeelTestSupport.h"

#include "BareXServer.h"
#include "LogLinesCapture.h"

#include <chrono>

namespace drawingtest
{
using namespace lookandfeeltest;

constexpr juce::uint32 kMenuBackground = 0xFF203040;
constexpr juce::uint32 kMenuSeparator = 0xFFF0C000;

void RunMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition() && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

juce::Component* FindMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* component = desktop.getComponent(i); component->getName() == "menu")
            return component;
    return nullptr;
}

/** The pixels of the area that have exactly this colour. */
int CountInArea(const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt(x, y).getARGB() == argb ? 1 : 0;
    return count;
}

/** The rows of the column whose pixel has exactly this colour. */
int CountInColumn(const juce::Image& image, int x, juce::uint32 argb)
{
    return CountInArea(image, {x, 0, 1, image.getHeight()}, argb);
}

class Drawing : public LookAndFeelFixture
{
protected:
    juce::Image Snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    }
};

TEST_F(Drawing, APopupMenuShowsTheColoursOfTheLookAndFeelNode)
{
    LookAndFeelFile file("menu.xml");
    ALookAndFeel& look = Application();
    ASSERT_TRUE(look.InitFromXML(file.Node(), mShared));
    EXPECT_EQ(AColour::GetInstance()->GetColour("popupmenu-bg").getARGB(), kMenuBackground);

    juce::PopupMenu menu;
    menu.setLookAndFeel(&look);
    menu.addItem(1, "First");
    menu.addSeparator();
    menu.addItem(2, "Second", true, true);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({100, 100, 1, 1}).withMinimumWidth(160));
    juce::Component* window = nullptr;
    RunMessageLoopUntil([&] { return (window = FindMenuWindow()) != nullptr && window->isShowing(); });
    ASSERT_NE(window, nullptr) << "the menu did not open";

    const juce::Image snapshot = Snapshot(*window);
    ASSERT_GE(snapshot.getWidth(), 160);
    EXPECT_EQ(snapshot.getPixelAt(1, 1).getARGB(), kMenuBackground);
    EXPECT_EQ(snapshot.getPixelAt(snapshot.getWidth() - 2, snapshot.getHeight() - 2).getARGB(), kMenuBackground);
    // The separator is a line across the middle of the menu, not at its edges.
    const int middle = snapshot.getWidth() / 2;
    EXPECT_GE(CountInColumn(snapshot, middle, kMenuSeparator), 1);
    EXPECT_EQ(CountInColumn(snapshot, 1, kMenuSeparator), 0);
    // The items' white text shows on the background.
    int bright = 0;
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
            bright += snapshot.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT(bright, 10);

    juce::PopupMenu::dismissAllActiveMenus();
    RunMessageLoopUntil([] { return FindMenuWindow() == nullptr; });
}

TEST_F(Drawing, AVerticalScrollbarThumbIsInsetByOnePixel)
{
    BaseLookAndFeel look("scrollbar");
    juce::ScrollBar bar(true);
    bar.setLookAndFeel(&look);
    bar.setBounds(0, 0, 5, 200);
    bar.setRangeLimits(0.0, 100.0);
    bar.setCurrentRange(0.0, 50.0);
    const juce::Image snapshot = Snapshot(bar);
    const juce::uint32 thumb = 0xFF878584;
    int row = -1;
    for (int y = 0; y < snapshot.getHeight() && row < 0; ++y)
        if (snapshot.getPixelAt(2, y).getARGB() == thumb)
            row = y + 5;
    ASSERT_GE(row, 0) << "no thumb drawn";
    EXPECT_EQ(snapshot.getPixelAt(1, row).getARGB(), thumb);
    EXPECT_EQ(snapshot.getPixelAt(3, row).getARGB(), thumb);
    // The track's colour is fully transparent: only the thumb is drawn.
    EXPECT_EQ(snapshot.getPixelAt(0, row).getAlpha(), 0);
    EXPECT_EQ(snapshot.getPixelAt(4, row).getAlpha(), 0);
    bar.setLookAndFeel(nullptr);
}

TEST_F(Drawing, ADisabledComboBoxShowsItsBackgroundWithoutArrows)
{
    BaseLookAndFeel look("combo");
    look.setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xFF102030));
    look.setColour(juce::ComboBox::arrowColourId, juce::Colour(0xFFFF8000));
    juce::ComboBox box;
    box.setLookAndFeel(&look);
    box.setBounds(0, 0, 120, 30);
    const auto arrowPixels = [&] {
        const juce::Image snapshot = Snapshot(box);
        EXPECT_EQ(snapshot.getPixelAt(60, 15).getARGB(), 0xFF102030u);
        return CountInArea(snapshot, {0, 0, 30, 30}, 0xFFFF8000);
    };
    EXPECT_GT(arrowPixels(), 5);
    box.setEnabled(false);
    EXPECT_EQ(arrowPixels(), 0);
    box.setLookAndFeel(nullptr);
}

TEST_F(Drawing, TheProductsTickBoxIsFlintBlue)
{
    BaseLookAndFeel look("toggle");
    LookAndFeelText node("<user_togglebutton/>");
    look.InitFromXML(node.Node(), mShared);
    juce::ToggleButton button("switch");
    button.setLookAndFeel(&look);
    button.setBounds(0, 0, 100, 20);
    const auto bluePixels = [&] {
        const juce::Image snapshot = Snapshot(button);
        EXPECT_EQ(snapshot.getPixelAt(1, 10).getARGB(), 0xFF2A2A2Au);
        return CountInArea(snapshot, {0, 0, 20, 20}, 0xFF008FF7);
    };
    EXPECT_EQ(bluePixels(), 0);
    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_GT(bluePixels(), 10);
    button.setLookAndFeel(nullptr);
}

TEST_F(Drawing, SeparatorLinesAreATenthOfTheItemHighAndAtLeastOnePixel)
{
    BaseLookAndFeel look("separators");
    look.setColour(BaseLookAndFeel::PopupMenuSeparatorColourId, juce::Colour(0xFFF0C000));
    const struct
    {
        int height;
        int lineTop;
        int lineHeight;
    } cases[] = {{5, 2, 1}, {40, 20, 4}};
    for (const auto& c : cases)
    {
        juce::Image image(juce::Image::ARGB, 100, c.height, true);
        {
            juce::Graphics g(image);
            look.drawPopupMenuItem(g, {0, 0, 100, c.height}, true, true, false, false, false, "", "", nullptr, nullptr);
        }
        EXPECT_EQ(CountInColumn(image, 50, 0xFFF0C000), c.lineHeight) << c.height;
        EXPECT_EQ(image.getPixelAt(50, c.lineTop).getARGB(), 0xFFF0C000u) << c.height;
        // The line leaves a tenth of the width free at each end.
        EXPECT_EQ(image.getPixelAt(9, c.lineTop).getAlpha(), 0) << c.height;
        EXPECT_EQ(image.getPixelAt(10, c.lineTop).getARGB(), 0xFFF0C000u) << c.height;
        EXPECT_EQ(image.getPixelAt(90, c.lineTop).getAlpha(), 0) << c.height;
    }
}

TEST_F(Drawing, AnInactiveHighlightedItemKeepsItsFullHighlight)
{
    BaseLookAndFeel look("highlight");
    look.setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xFF204060));
    juce::Image image(juce::Image::ARGB, 200, 26, true);
    {
        juce::Graphics g(image);
        look.drawPopupMenuItem(g, {0, 0, 200, 26}, false, false, true, false, false, "Item", "", nullptr, nullptr);
    }
    // The highlight starts 1 + 3 pixels in (1.5 % of the width) and fills the inner height.
    EXPECT_EQ(image.getPixelAt(3, 13).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(4, 13).getARGB(), 0xFF204060u);
    EXPECT_EQ(image.getPixelAt(195, 1).getARGB(), 0xFF204060u);
    EXPECT_EQ(image.getPixelAt(195, 0).getAlpha(), 0);
}

TEST_F(Drawing, TheGradientGlowCompoundsItsFactorsOnTheStops)
{
    BaseLookAndFeel look("glow");
    juce::ColourGradient gradient(juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 10.0f, 0.0f, false);
    juce::Path path;
    path.addLineSegment({0.0f, 5.0f, 10.0f, 5.0f}, 1.0f);
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    look.DrawGradientGlow(g, path, gradient, 4.0f);
    // 255 -> 51 -> 26 -> 16 -> 13: each pass rounds the previous alpha.
    EXPECT_EQ(gradient.getColour(0).getAlpha(), 13);
    EXPECT_EQ(gradient.getColour(1).getAlpha(), 13);
    EXPECT_EQ(gradient.getColour(0).withAlpha(1.0f), juce::Colours::red);
}

TEST_F(Drawing, TooltipsStayBlankAndLogEachRepaint)
{
    testsupport::LogLinesCapture log({"gui"});
    REQUIRE_LOG_LINES(log);
    BaseLookAndFeel look("tooltip");
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    juce::Graphics g(image);
    look.drawTooltip(g, "tip", 40, 20);
    look.drawTooltip(g, "tip", 40, 20);
    EXPECT_EQ(image.getPixelAt(20, 10).getAlpha(), 0);
    EXPECT_EQ(log.LinesWith("[drawTooltip] A reactiver si c'est necessaire").size(), 2u);
}

/** The caret the look-and-feel gave a text field. */
Quilvane::JuceQuilvaneLib::FocusedCaret* CaretOf(juce::Component& component)
{
    for (juce::Component* child : component.getChildren())
    {
        if (auto* caret = dynamic_cast<Quilvane::JuceQuilvaneLib::FocusedCaret*>(child))
            return caret;
        if (auto* caret = CaretOf(*child))
            return caret;
    }
    return nullptr;
}

TEST_F(Drawing, AFieldsCaretBlinksOnlyWhileTheFieldHasTheKeyboardFocus)
{
    constexpr juce::uint32 kCaret = 0xFFFF0000;
    ALookAndFeel& look = Application();
    juce::Component window;
    window.setBounds(0, 0, 240, 40);
    juce::TextEditor first, second;
    for (juce::TextEditor* field : {&first, &second})
    {
        field->setLookAndFeel(&look);
        field->setColour(juce::CaretComponent::caretColourId, juce::Colour(kCaret));
        field->setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
        field->setColour(juce::TextEditor::outlineColourId, juce::Colours::black);
        field->setColour(juce::TextEditor::textColourId, juce::Colours::white);
        field->setText("abc");
        window.addAndMakeVisible(*field);
    }
    first.setBounds(0, 0, 120, 40);
    second.setBounds(120, 0, 120, 40);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    auto* caret = CaretOf(first);
    ASSERT_NE(caret, nullptr) << "the field's caret is not the look-and-feel's";
    const auto caretPixels = [&] { return CountInArea(Snapshot(window), {0, 0, 120, 40}, kCaret); };

    // Not focused: hidden, and its blink timer stands still.
    EXPECT_FALSE(caret->IsBlinking());
    EXPECT_EQ(caretPixels(), 0);

    // Focused: shown at once, blinking; it goes and comes back.
    first.grabKeyboardFocus();
    ASSERT_TRUE(first.hasKeyboardFocus(false));
    EXPECT_TRUE(caret->IsBlinking());
    EXPECT_GT(caretPixels(), 0);
    RunMessageLoopUntil([&] { return !caret->isVisible(); });
    EXPECT_EQ(caretPixels(), 0);
    RunMessageLoopUntil([&] { return caret->isVisible(); });
    EXPECT_GT(caretPixels(), 0);

    // The focus moves to the other field: hidden and still again; back, it blinks again.
    second.grabKeyboardFocus();
    ASSERT_TRUE(second.hasKeyboardFocus(false));
    EXPECT_FALSE(caret->IsBlinking());
    EXPECT_EQ(caretPixels(), 0);
    ASSERT_NE(CaretOf(second), nullptr);
    EXPECT_TRUE(CaretOf(second)->IsBlinking());
    first.grabKeyboardFocus();
    EXPECT_TRUE(caret->IsBlinking());
    EXPECT_GT(caretPixels(), 0);
    for (juce::TextEditor* field : {&first, &second})
        field->setLookAndFeel(nullptr);
}
} // namespace drawingtest
