// The MIDI page's widgets built from GUI XML: the assignment list's header
// takes the five columns of the assignment table with their titles, widths
// and justifications and paints no title line; the scrolling label paints
// its text in the colour its element gives and scrolls a text wider than
// itself. The row editors move their cell to the typed controller number or
// the chosen channel and store the ends of its range in 1/127 steps.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FakeMidiConfigAccess.h"
#include "LearnFixture.h"

#include "DeclarativeUI/AutoScrollLabel.h"
#include "LogLinesCapture.h"
#include "widgets/lists/MidiAssignmentEditors.h"
#include "widgets/lists/MidiAssignmentResultListHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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

// The header paints its titles itself: they follow the width it is given after the build.
TEST_F(AssignmentWidgetsTest, HeaderPaintsItsColumnTitlesAtTheWidthItIsGiven)
{
    ASSERT_TRUE(BuildText(std::string(R"(<midiassignmentresultlistheader title="MIDI Header" x="0" y="0" w="400" )") +
                          R"(h="24" bg-color="FF000000" text-color="FF00FF00" )" + kHeaderStyle + "/>"));
    auto& header = BuiltAs<lib::MidiAssignmentResultListHeader>("MIDI Header");
    header.setSize(800, 24);
    EXPECT_EQ(header.GetColumns()[1].mX, 80);
    const juce::Image image = Snapshot(header);
    // "Ch", the current column, in the text colour; the others in the header colour.
    int green = 0, grey = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            green += pixel.getGreen() > 128 && pixel.getRed() < 64 && x < 80 ? 1 : 0;
            grey += pixel.getRed() > 64 && x >= 80 ? 1 : 0;
        }
    EXPECT_GT(green, 10);
    EXPECT_EQ(grey, 0) << "the header colour FF101010 stays dark";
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

// The offsets of one period after another while the pointer stays.
std::vector<float> ScrollOffsets(lib::AutoScrollLabel& label, int periods)
{
    std::vector<float> offsets;
    for (int i = 0; i < periods; ++i)
    {
        label.AdvanceScroll();
        offsets.push_back(label.GetScrollOffset());
    }
    return offsets;
}

// An overflowing text waits the delay, moves one pixel per period to its end, waits half a
// delay and comes back (or, without "reverse-scroll", stays at its end until the pointer leaves).
TEST_F(AssignmentWidgetsTest, ScrollingLabelWaitsMovesAPixelAPeriodAndComesBack)
{
    struct Case
    {
        const char* attributes;
        bool reverse;
    };
    for (const Case& c : {Case{R"(scroll-period="20" scroll-delay="100")", true},
                          Case{R"(scroll-period="20" scroll-delay="100" reverse-scroll="false")", false}})
    {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(BuildText(std::string(R"(<autoscroll-label title="MIDI Label" x="0" y="0" w="60" h="20" )") +
                              R"(font-size="16" )" + c.attributes + "/>"));
        auto& label = BuiltAs<lib::AutoScrollLabel>("MIDI Label");
        EXPECT_FLOAT_EQ(label.GetScrollPeriod(), 20.0f);
        EXPECT_FLOAT_EQ(label.GetScrollDelay(), 100.0f);
        EXPECT_EQ(label.GetReverseScroll(), c.reverse);
        label.SetText("WWWWWWWWWW");
        ASSERT_TRUE(label.NeedsScroll());
        // The text with a space at each end, in the label's font.
        const float end = 60.0f - juce::Font(16.0f).getStringWidthFloat(" WWWWWWWWWW ");
        ASSERT_LT(end, -20.0f);
        label.StartScrolling();
        ASSERT_TRUE(label.IsScrolling());
        const int travel = static_cast<int>(std::ceil(-end));
        const std::vector<float> offsets = ScrollOffsets(label, 6 + travel + 3 + travel + 6);
        // 100 ms of 20 ms periods before the text moves (the periods at 0 to 100 ms).
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(offsets[static_cast<std::size_t>(i)], 0.0f) << i;
        EXPECT_NEAR(offsets[6], -1.0f, 1e-3f);
        float lowest = 0.0f;
        for (std::size_t i = 1; i < offsets.size(); ++i)
        {
            EXPECT_LE(std::fabs(offsets[i] - offsets[i - 1]), 1.0f + 1e-3f) << i;
            lowest = std::min(lowest, offsets[i]);
        }
        EXPECT_NEAR(lowest, end, 1e-3f);
        // At the end it waits half a delay (2 periods and more), then comes back or stays.
        const std::size_t reached = static_cast<std::size_t>(
            std::find_if(offsets.begin(), offsets.end(), [end](float o) { return o <= end + 1e-3f; }) -
            offsets.begin());
        ASSERT_LT(reached + 3, offsets.size());
        EXPECT_NEAR(offsets[reached + 2], end, 1e-3f);
        const auto afterEnd = offsets.begin() + static_cast<std::ptrdiff_t>(reached);
        if (c.reverse)
            EXPECT_NE(std::find(afterEnd, offsets.end(), 0.0f), offsets.end()) << "back at its start";
        else
            EXPECT_TRUE(std::all_of(afterEnd, offsets.end(), [end](float o) { return std::fabs(o - end) < 1e-3f; }));
        // Leaving resets the text; a text that fits does not move.
        label.StopScrolling();
        EXPECT_FALSE(label.IsScrolling());
        EXPECT_EQ(label.GetScrollOffset(), 0.0f);
        label.SetText("W");
        EXPECT_FALSE(label.NeedsScroll());
        label.StartScrolling();
        EXPECT_FALSE(label.IsScrolling());
    }
}

// A timing outside its range is logged and the default kept: 60 ms a pixel, 500 ms of delay.
TEST_F(AssignmentWidgetsTest, ScrollingLabelKeepsItsDefaultTimingForAnOutOfRangeValue)
{
    testsupport::LogLinesCapture log({"GUI"});
    REQUIRE_LOG_LINES(log);
    ASSERT_TRUE(BuildText(R"(<autoscroll-label title="MIDI Label" x="0" y="0" w="60" h="20"
        scroll-period="5" scroll-delay="2500"/>)"));
    auto& label = BuiltAs<lib::AutoScrollLabel>("MIDI Label");
    EXPECT_FLOAT_EQ(label.GetScrollPeriod(), 60.0f);
    EXPECT_FLOAT_EQ(label.GetScrollDelay(), 500.0f);
    EXPECT_TRUE(label.GetReverseScroll());
    EXPECT_EQ(
        log.LinesWith("Scroll Period for component : MIDI Label is out of range. Using default value of 60").size(),
        1u);
    EXPECT_EQ(
        log.LinesWith("Scroll Delay for component : MIDI Label is out of range. Using default value of 500").size(),
        1u);
    log.Clear();
    ASSERT_TRUE(BuildText(R"(<autoscroll-label title="MIDI Label" x="0" y="0" w="60" h="20"
        scroll-period="1000" scroll-delay="0"/>)"));
    auto& edges = BuiltAs<lib::AutoScrollLabel>("MIDI Label");
    EXPECT_FLOAT_EQ(edges.GetScrollPeriod(), 1000.0f);
    EXPECT_FLOAT_EQ(edges.GetScrollDelay(), 0.0f);
    EXPECT_TRUE(log.LinesWith("out of range").empty());
}
TEST_F(AssignmentWidgetsTest, ControllerFieldMovesTheCellToTheTypedNumberClampedTo127)
{
    fakemidiconfigaccess::FakeMidiConfigAccess access;
    access.Put(74, 1, 10, 0.2f, 0.8f);
    lib::MidiAssignementCC field("CC_Selector_10", &access, 74, 1, false);
    EXPECT_EQ(field.GetText(), "74");
    field.SetTextBoxText("200");
    field.CommitTypedController();
    EXPECT_EQ(field.GetController(), 127);
    lib::MidiCellView cell;
    ASSERT_TRUE(access.LookupCell(127, 1, false, cell));
    EXPECT_EQ(cell.mParamId, 10);
    EXPECT_FLOAT_EQ(cell.mMinimum, 0.2f);
    EXPECT_FLOAT_EQ(cell.mMaximum, 0.8f);
    EXPECT_FALSE(access.LookupCell(74, 1, false, cell));
    EXPECT_FALSE(field.IsEditingAssignment());

    // The same number again changes nothing; Escape brings the last committed text back.
    access.mCalls.clear();
    field.CommitTypedController();
    EXPECT_TRUE(access.mCalls.empty());
    field.SetTextBoxText("5");
    field.textEditorEscapeKeyPressed(field.GetEditor());
    EXPECT_EQ(field.GetText(), "200");
    EXPECT_TRUE(access.mCalls.empty());
}

TEST_F(AssignmentWidgetsTest, ChannelChoiceMovesTheCellAndFreesTheTarget)
{
    fakemidiconfigaccess::FakeMidiConfigAccess access;
    access.Put(74, 1, 10);
    access.Put(74, 4, 20);
    lib::MidiAssignementChannel selector("Channel_Selector_10", &access, 74, 1, false);
    selector.ApplyChannelChoice(2); // its own channel
    selector.ApplyChannelChoice(0); // dismissed
    EXPECT_TRUE(access.mCalls.empty());
    selector.ApplyChannelChoice(5);
    EXPECT_EQ(selector.GetChannel(), 4);
    ASSERT_EQ(access.mCurrent.size(), 1u);
    EXPECT_EQ(access.mCurrent.begin()->first, std::make_pair(74, 4));
    EXPECT_EQ(access.mCurrent.begin()->second.mParamId, 10);
}

TEST_F(AssignmentWidgetsTest, RangeSliderStoresSteppedEndsAndShowsTheParameterValue)
{
    fakemidiconfigaccess::FakeMidiConfigAccess access;
    access.Put(74, 1, 10, 0.2f, 0.8f);
    std::vector<Call> calls;
    FakeController parameter(10, calls);
    parameter.mMapping.SetRange(0.0f, 127.0f);
    parameter.mUnit = "dB";
    lib::MidiMinMaxSlider minimum("Param_10_Min_Slider", &access, &parameter, 74, 1, false, false);
    lib::MidiMinMaxSlider maximum("Param_10_Max_Slider", &access, &parameter, 74, 1, true, false);
    minimum.LoadFromConfig();
    maximum.LoadFromConfig();
    EXPECT_FLOAT_EQ(minimum.GetValue(), 0.2f);
    EXPECT_FLOAT_EQ(maximum.GetValue(), 0.8f);

    minimum.SetValue(0.5f);
    EXPECT_FLOAT_EQ(minimum.GetValue(), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(access.mCurrent.at({74, 1}).mMinimum, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(access.mCurrent.at({74, 1}).mMaximum, 0.8f);
    // The text is the parameter's value at that end: 64 of 0..127, with its unit.
    const std::string text = minimum.GetText();
    EXPECT_EQ(text.rfind("64", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), " dB") << text;

    lib::MidiMinMaxSlider unbound("Param_-1_Min_Slider", &access, nullptr, 74, 1, false, false);
    unbound.SetValue(0.3f);
    EXPECT_EQ(unbound.GetText(), "");
}

TEST_F(AssignmentWidgetsTest, RangeEndsReadAsTheTargetsOwnTextsInItsUnit)
{
    // A target whose model has texts of its own (the host's: a frequency in Hz or kHz, a
    // pan's side) shows them at the range's ends, the unit beside them only where the
    // text leaves it out.
    fakemidiconfigaccess::FakeMidiConfigAccess access;
    access.Put(74, 1, 10, 0.0f, 1.0f);
    std::vector<Call> calls;
    FakeController cutoff(10, calls);
    cutoff.mMapping.SetRange(20.0f, 20000.0f);
    cutoff.mTextAt = [](float position) { return position > 0.5f ? std::string("20.0 kHz") : std::string("20.0 Hz"); };
    lib::MidiMinMaxSlider low("Param_10_Min_Slider", &access, &cutoff, 74, 1, false, false);
    lib::MidiMinMaxSlider high("Param_10_Max_Slider", &access, &cutoff, 74, 1, true, false);
    low.LoadFromConfig();
    high.LoadFromConfig();
    EXPECT_EQ(low.GetText(), "20.0 Hz");
    EXPECT_EQ(high.GetText(), "20.0 kHz");

    FakeController share(11, calls);
    share.mUnit = "%";
    share.mTextAt = [](float position) { return std::to_string(static_cast<int>(position * 100.0f + 0.5f)); };
    access.Put(75, 1, 11, 0.25f, 1.0f);
    lib::MidiMinMaxSlider quarter("Param_11_Min_Slider", &access, &share, 75, 1, false, false);
    quarter.LoadFromConfig();
    EXPECT_EQ(quarter.GetText(), "25 %");
}
} // namespace assignmentwidgetstest
