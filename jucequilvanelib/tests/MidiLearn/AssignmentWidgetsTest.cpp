// The MIDI page's widgets built from GUI XML: the assignment list's header
// takes the five columns of the assignment table with their titles, widths
// and justifications and paints no title line; the scrolling label paints
// its text in the colour its element gives and scrolls a text wider than
// itself.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "LearnFixture.h"

#include "DeclarativeUI/AutoScrollLabel.h"
#include "widgets/lists/MidiAssignmentResultListHeader.h"

#include <cstring>
#include <string>

namespace assignmentwidgetstest
{
using namespace midilearntest;

const char* const kHeaderStyle = R"(title-color="FFFFFFFF" header-color="FF101010" bar-color="FF303030"
    font="Default" fontsize-title="12" fontsize="12" scrollbar-width="8" row-height="20"
    bg-hover-color="FF202020" bg-active-color="FF404040" text-hover-color="FFFFFFFF"
    text-active-color="FFFFFFFF" text-color-grey="FF808080")";

class AssignmentWidgetsTest : public LearnFixture
{
};

TEST_F(AssignmentWidgetsTest, HeaderTakesTheFiveColumnsOfTheAssignmentTable)
{
    ASSERT_TRUE(
        BuildText(std::string(R"(<midiassignmentresultlistheader title="MIDI Header" x="0" y="0" w="400" h="24" )") +
                  kHeaderStyle + "/>"));
    auto& header = BuiltAs<lib::MidiAssignmentResultListHeader>("MIDI Header");
    const auto& columns = header.GetColumns();
    struct Expected
    {
        const char* title;
        float width;
        int justification;
    };
    const Expected expected[] = {{"Ch", 0.1f, juce::Justification::centred},
                                 {"CC", 0.15f, juce::Justification::centred},
                                 {"Control", 0.35f, juce::Justification::centredLeft},
                                 {"Min", 0.2f, juce::Justification::centredLeft},
                                 {"Max", 0.2f, juce::Justification::centredLeft}};
    ASSERT_EQ(columns.size(), std::size(expected));
    float total = 0.0f;
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        EXPECT_EQ(columns[i].mTitle, expected[i].title) << i;
        EXPECT_FLOAT_EQ(columns[i].mRelativeWidth, expected[i].width) << i;
        EXPECT_EQ(columns[i].mJustification, expected[i].justification) << i;
        total += columns[i].mRelativeWidth;
    }
    EXPECT_FLOAT_EQ(total, 1.0f);
    // The list's own cells centre every column but the parameter's name.
    for (std::size_t i = 0; i < lib::kMidiAssignmentColumnCount; ++i)
        EXPECT_EQ(lib::kMidiAssignmentColumns[i].mCellJustification,
                  i == 2 ? juce::Justification::centredLeft : juce::Justification::centred)
            << i;
}

TEST_F(AssignmentWidgetsTest, HeaderWithoutItsFontFailsTheBuild)
{
    std::string style = kHeaderStyle;
    style.replace(style.find("font=\"Default\""), std::strlen("font=\"Default\""), "");
    EXPECT_FALSE(BuildText(std::string(R"(<midiassignmentresultlistheader title="MIDI Header" w="400" h="24" )") +
                           style + "/>"));
}

TEST_F(AssignmentWidgetsTest, ScrollingLabelPaintsInItsColourAndScrollsAnOverflowingText)
{
    ASSERT_TRUE(BuildText(R"(<autoscroll-label title="MIDI Label" x="0" y="0" w="60" h="20"
        text-color="FF00FF00" font-size="16"/>)"));
    auto& label = BuiltAs<lib::AutoScrollLabel>("MIDI Label");
    label.SetText("WWWWWWWWWWWWWWWWWWWW");
    EXPECT_LT(label.GetOverflow(), 0);

    const juce::Image image = Snapshot(label);
    int green = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            green += pixel.getGreen() > 128 && pixel.getRed() < 64 && pixel.getBlue() < 64 ? 1 : 0;
        }
    EXPECT_GT(green, 20);

    label.StartScrolling();
    EXPECT_TRUE(label.IsScrolling());
    label.StopScrolling();
    EXPECT_EQ(label.GetScrollOffset(), 0);

    label.SetText("W");
    EXPECT_GE(label.GetOverflow(), 0);
}
} // namespace assignmentwidgetstest
