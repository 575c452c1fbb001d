// The small controls built from GUI XML: the parameter label shows whole
// numbers with a unit, the LED lights by its parameter's value, the spinner
// turns its glyph, the live clock keeps a continuous trail, the copy icon
// follows its selector and the copy block menu lists the other blocks and
// asks for the copy inside one undo transaction.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"

#include "../Builder/JournalingUndo.h"
#include "DeclarativeUI/SignalType.h"
#include "widgets/buttons/CopyBlockComponent.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/controls/CopyIcon.h"
#include "widgets/controls/Led.h"
#include "widgets/controls/LiveClock.h"
#include "widgets/controls/ParamLabel.h"
#include "widgets/controls/Spinner.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using namespace Quilvane::JuceQuilvaneLib;

class ControlsTest : public ControlsFixture
{
};

TEST_F(ControlsTest, TheParameterLabelShowsWholeNumbersWithTheUnit)
{
    struct Case
    {
        const char* mAttributes;
        float mValue;
        const char* mText;
    };
    const Case cases[] = {
        {R"(min-val="0" max-val="24" unit="dB")", 0.5f, "12 dB"},
        {R"(min-val="0" max-val="10" unit="dB")", 0.999f, "9 dB"},
        {R"(min-val="-10" max-val="10" unit="dB")", 0.44f, "-1 dB"},
        {R"(min-val="0" max-val="10")", 0.5f, "5 "},
        {R"(min-val="10" max-val="0" unit="st")", 0.25f, "7 st"},
        {R"(min-val="abc" max-val="8" unit="%")", 0.5f, "4 %"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(BuildText(std::string(R"(<param-label title="Label" param="Volume" w="60" h="20" )") +
                              c.mAttributes + "/>"))
            << c.mAttributes << ": " << mBuilder->GetBuildError();
        auto& label = BuiltAs<ParamLabel>("Label");
        mBuilder->Controller(kVolume)->Change(c.mValue);
        EXPECT_EQ(label.GetText(), c.mText) << c.mAttributes;
        EXPECT_TRUE(mCalls.empty());
    }
    EXPECT_FALSE(BuildText(R"(<param-label title="Label" param="Volume" min-val="0" w="60" h="20"/>)"));
    EXPECT_NE(mBuilder->GetBuildError().find("max-val"), std::string::npos) << mBuilder->GetBuildError();
}

TEST_F(ControlsTest, AWidgetWhoseParameterIsUnknownIsBuiltUnboundAndSaysSo)
{
    ASSERT_TRUE(BuildText(R"(<param-label title="Label" param="Nothing" min-val="0" max-val="9" w="60" h="20"/>
        <led title="Lamp" param="Nothing" w="20" h="20"/>
        <ibutton title="Switch" param="Nothing" w="20" h="20"/>)"))
        << mBuilder->GetBuildError();
    EXPECT_EQ(BuiltAs<ParamLabel>("Label").GetParamCount(), 0u);
    BuiltAs<IButton>("Switch").SetToggleState(true);
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(mLog.LinesWith("[ParamLabel] Label: parameter \"Nothing\" not found").size(), 1u);
    EXPECT_EQ(mLog.LinesWith("[IButton] Switch: parameter \"Nothing\" not found").size(), 1u);
}

TEST_F(ControlsTest, TheLedLightsByTheParameterValue)
{
    ASSERT_TRUE(
        BuildText(R"(<led title="Lamp" param="Volume" w="20" h="40" bg-color="FF000000" fg-color="FFFF0000"/>)"))
        << mBuilder->GetBuildError();
    auto& led = BuiltAs<Led>("Lamp");
    // Nothing at all before the first notification.
    const juce::Image before = Snapshot(led);
    EXPECT_EQ(before.getPixelAt(10, 20).getAlpha(), 0);

    struct Case
    {
        float mValue;
        juce::Colour mInner;
    };
    const juce::Colour black(0xFF000000u), red(0xFFFF0000u);
    for (const Case c : {Case{1.0f, red}, Case{1.2f, red}, Case{0.0f, black}, Case{-0.5f, black}})
    {
        mBuilder->Controller(kVolume)->Change(c.mValue);
        const juce::Image lit = Snapshot(led);
        // The inner disc: (3, 3) to (17, 37), margins taken from the width.
        EXPECT_EQ(lit.getPixelAt(10, 20), c.mInner) << c.mValue;
        EXPECT_EQ(lit.getPixelAt(10, 35), c.mInner) << c.mValue;
        EXPECT_EQ(lit.getPixelAt(10, 38), black) << c.mValue;
        EXPECT_EQ(lit.getPixelAt(0, 0).getAlpha(), 0) << c.mValue;
    }
    EXPECT_EQ(Led::InnerAlpha(0.5f), 128);
    EXPECT_EQ(Led::InnerAlpha(0.2f), 51);

    EXPECT_FALSE(BuildText(R"(<led title="Lamp" param="Volume" image="nope.png" w="20" h="20"/>)"));
    EXPECT_NE(mBuilder->GetBuildError().find("Can't find image nope.png for Led Lamp"), std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(ControlsTest, ALightShowsTheEnginesValueAndAClickOrDragOnItEditsNothing)
{
    // A gate the engine writes, shown as a light: a press, a drag across it and a release in a
    // real window leave the value and the host alone, and the light keeps following the value.
    ASSERT_TRUE(BuildText(
        R"(<led title="Gate" param="Volume" x="10" y="10" w="20" h="20" bg-color="FF000000" fg-color="FF00FF00"/>)"))
        << mBuilder->GetBuildError();
    auto& led = BuiltAs<Led>("Gate");
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Colour black(0xFF000000u), green(0xFF00FF00u);
    for (const float value : {0.0f, 1.0f, 0.0f})
    {
        mBuilder->Controller(kVolume)->Change(value);
        mCalls.clear();
        HeldPress(peer, {20.0f, 20.0f}, 200, 8.0f);
        Pointer(peer, {20.0f, 20.0f}, true);
        Pointer(peer, {20.0f, 60.0f}, true);
        Pointer(peer, {20.0f, 60.0f}, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_TRUE(mCalls.empty()) << value << ": " << mCalls.size() << " calls";
        float read = -1.0f;
        ASSERT_TRUE(led.ReadBoundValue(led, read));
        EXPECT_EQ(read, value);
        EXPECT_EQ(Snapshot(led).getPixelAt(10, 10), value > 0.5f ? green : black) << value;
    }
}

TEST_F(ControlsTest, TheSpinnerTurnsOncePerPeriodAndStopsUpright)
{
    ASSERT_TRUE(BuildText(R"(<spinner title="Busy" period="0.5 * 2" text="*" w="20" h="20"/>)"))
        << mBuilder->GetBuildError();
    auto& spinner = BuiltAs<Spinner>("Busy");
    EXPECT_NEAR(spinner.GetAngleStep(), 0.12566371f, 1e-7f);
    for (int tick = 0; tick < 25; ++tick)
        spinner.Tick();
    EXPECT_NEAR(spinner.GetDrawable().GetTextPart().GetRotation(), 3.14159265f, 1e-4f);
    for (int tick = 0; tick < 25; ++tick)
        spinner.Tick();
    const float turned = spinner.GetDrawable().GetTextPart().GetRotation();
    EXPECT_TRUE(turned < 1e-4f || turned > 6.2831f) << turned;

    spinner.Tick();
    spinner.SetSpinning(false);
    EXPECT_FLOAT_EQ(spinner.GetDrawable().GetTextPart().GetRotation(), 0.0f);
    EXPECT_FALSE(spinner.IsTurning());
    spinner.setVisible(false);
    spinner.SetSpinning(true);
    EXPECT_FALSE(spinner.IsTurning());

    EXPECT_FALSE(BuildText(R"(<spinner title="Busy" w="20" h="20"/>)"));
}

TEST_F(ControlsTest, TheLiveClockKeepsItsTrailContinuous)
{
    ASSERT_TRUE(BuildText(R"(<liveclock title="Clock" param="Volume" w="40" h="40"/>)")) << mBuilder->GetBuildError();
    auto& clock = BuiltAs<LiveClock>("Clock");
    const float turn = 6.2831855f;
    mBuilder->Controller(kVolume)->Change(0.9f);
    mBuilder->Controller(kVolume)->Change(0.1f);
    ASSERT_EQ(clock.GetHistory().size(), 2u);
    EXPECT_FLOAT_EQ(clock.GetHistory()[0], 0.1f * turn);
    EXPECT_FLOAT_EQ(clock.GetHistory()[1], 0.9f * turn - turn);
    for (int i = 0; i < 20; ++i)
        mBuilder->Controller(kVolume)->Change(static_cast<float>(i) / 40.0f);
    EXPECT_EQ(clock.GetHistory().size(), LiveClock::kHistorySize);
    for (std::size_t i = 1; i < clock.GetHistory().size(); ++i)
        EXPECT_LT(clock.GetHistory()[i], clock.GetHistory()[i - 1]);
    // Painted: the face is opaque where drawn, nothing throws.
    EXPECT_TRUE(Snapshot(clock).isValid());
}

TEST_F(ControlsTest, TheCopyIconFollowsItsStatusByIndex)
{
    ASSERT_TRUE(BuildText(R"(<copyicon title="First" index="1" show-on-copy="1" hover="1" w="20" h="20"
            default-color="FF101010" selected-color="FF202020" active-color="FF303030"
            default-circle-color="FF404040" active-circle-color="FF808080" hover-color="FF00FF00"
            tooltip-copy="Copy" tooltip-paste="Paste"/>
        <copyicon title="Zero" index="0" hover="true" w="20" h="20" tooltip-copy="Copy"/>
        <copyicon title="Two" index="2" hover="2" w="20" h="20"/>)"))
        << mBuilder->GetBuildError();
    auto& first = BuiltAs<CopyIcon>("First");
    auto& zero = BuiltAs<CopyIcon>("Zero");
    // 128 / 1.3 truncated, alpha kept.
    EXPECT_EQ(first.GetColours()[4], juce::Colour(0xFF626262u));
    EXPECT_EQ(first.GetColours()[5], first.GetColours()[4]);
    EXPECT_EQ(first.GetTooltip().GetText(), "Copy");
    EXPECT_EQ(zero.GetTooltip().GetText(), "");

    first.UpdateStatus(0, 3);
    zero.UpdateStatus(0, 3);
    EXPECT_EQ(first.GetStatus(), 3);
    EXPECT_EQ(zero.GetStatus(), 0);
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(first.GetGlyphColour(), juce::Colour(0xFF303030u));
    first.SetMode(1);
    EXPECT_EQ(first.GetTooltip().GetText(), "Cancel Copy/Paste");
    // Leaving the active status in paste mode keeps it shown.
    first.UpdateStatus(0, 0);
    EXPECT_TRUE(first.isVisible());
    first.SetMode(0);
    first.UpdateStatus(0, 3);
    first.UpdateStatus(0, 1);
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(first.GetDiscColour(), juce::Colour(0xFF626262u));
    first.UpdateStatus(0, 2);
    EXPECT_EQ(first.GetDiscColour(), juce::Colour(0xFF00FF00u));

    // The flash runs three cycles of 26 ticks and ends on the current colours.
    first.UpdateStatus(0, 0);
    first.StartFlash();
    int ticks = 0;
    while (first.IsFlashing() && ticks < 200)
    {
        first.FlashTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 78);
    EXPECT_EQ(first.GetDiscColour(), juce::Colour(0xFF404040u));
}

/** The edit history's face, recording the transactions opened on it. */
using RecordingUndo = buildertest::JournalingUndo;

class UndoPresets : public FakePresetManager
{
public:
    IUndoSystem* GetUndoSystem() override { return &mUndo; }
    RecordingUndo mUndo;
};

TEST_F(ControlsTest, TheCopyBlockMenuListsTheOtherBlocksAndCopiesInOneTransaction)
{
    UndoPresets presets;
    CopyBlockComponent menu("Copy", nullptr, {}, CopyBlockComponent::Settings{"Layer", 2, 4, true, {}}, &presets);
    std::vector<std::string> items;
    const juce::PopupMenu built = menu.BuildMenu("Copy to ");
    for (juce::PopupMenu::MenuItemIterator it(built); it.next();)
        items.push_back(std::to_string(it.getItem().itemID) + " " + it.getItem().text.toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"1 Copy to Layer A", "3 Copy to Layer C", "4 Copy to Layer D"}));

    ui::SignalInfo info;
    ASSERT_TRUE(menu.GetSignal("PerformCopyPaste", info));
    boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject)->connect([&presets](int source, int target) {
        presets.mUndo.mJournal.push_back("copy " + std::to_string(source) + " " + std::to_string(target) +
                                         (presets.mUndo.mOpen ? " inside" : " outside"));
    });
    menu.PerformItem(3);
    menu.PerformItem(0);
    menu.PerformItem(5);
    EXPECT_EQ(presets.mUndo.mJournal,
              (std::vector<std::string>{"begin Copy Layer B into Layer C", "copy 1 2 inside", "end"}));

    // A transaction the caller opened is neither nested nor closed.
    presets.mUndo.mJournal.clear();
    presets.mUndo.mOpen = 1;
    menu.PerformItem(1);
    EXPECT_EQ(presets.mUndo.mJournal, (std::vector<std::string>{"copy 1 0 inside"}));
    EXPECT_TRUE(presets.mUndo.mOpen);

    CopyBlockComponent many("Many", nullptr, {}, CopyBlockComponent::Settings{"Part", 1, 27, true, {}}, &presets);
    EXPECT_EQ(many.GetBlockLabel(26), "Z");
    EXPECT_EQ(many.GetBlockLabel(27), "0");
    EXPECT_EQ(CopyBlockComponent::TargetBlock({2, 0, 1}, 1, 3, 3), 1);
    EXPECT_EQ(CopyBlockComponent::TargetBlock({}, 1, 3, 3), 2);
}

TEST_F(ControlsTest, TheCopyBlockMenuRefusesInconsistentCounts)
{
    ASSERT_TRUE(BuildText(R"(<copyblockcomp title="Copy" block-name="Slot" nb-blocks="3" index="1"
            index-names="Low,Mid,High" w="20" h="20"/>)"))
        << mBuilder->GetBuildError();
    EXPECT_EQ(BuiltAs<CopyBlockComponent>("Copy").GetBlockLabel(2), "Mid");
    struct Case
    {
        const char* mAttributes;
        const char* mError;
    };
    const Case cases[] = {
        {R"(block-name="Slot" nb-blocks="3" index-names="A,B")",
         "CopyBlockComponent: index names must contain as many indexes as the number of blocks"},
        {R"(block-name="Slot" nb-blocks="3" menu-item-names="One;Two")",
         "The number of item names (2) must be the same than the number of block (3)"},
        {R"(block-name="Slot" nb-blocks="3" param="Volume")", "CopyBlockComponent: parameter should be a data."},
        {R"(block-name="Slot" nb-blocks="3" param="LongOrder")",
         "CopyBlockComponent: parameter data size > number of slot. Should be 3 bytes."},
        {R"(nb-blocks="3")", "block-name"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(BuildText(std::string(R"(<copyblockcomp title="Copy" w="20" h="20" )") + c.mAttributes + "/>"))
            << c.mAttributes;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mError), std::string::npos) << mBuilder->GetBuildError();
    }
}
TEST_F(ControlsTest, TheCopyBlockMenuTakesItsTargetsFromTheOrderTheDataParameterHolds)
{
    ASSERT_TRUE(BuildText(R"(<copyblockcomp title="Copy" block-name="Slot" nb-blocks="3" index="1" param="Order"
            w="20" h="20"/>)"))
        << mBuilder->GetBuildError();
    auto& menu = BuiltAs<CopyBlockComponent>("Copy");
    // The order the parameter held when the editor opened.
    EXPECT_EQ(menu.GetOrder(), (std::vector<std::uint8_t>{2, 0, 1}));
    std::vector<std::pair<int, int>> copies;
    ui::SignalInfo info;
    ASSERT_TRUE(menu.GetSignal("PerformCopyPaste", info));
    boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject)->connect([&copies](int source, int target) {
        copies.emplace_back(source, target);
    });
    menu.PerformItem(3);
    // The host reorders the blocks: the next copy follows the new order.
    auto* builder = dynamic_cast<ControlsBuilder*>(mBuilder.get());
    ASSERT_NE(builder, nullptr);
    ASSERT_EQ(builder->mData.size(), 1u);
    builder->mData[0]->ChangeData(std::string("\x00\x01\x02", 3));
    EXPECT_EQ(menu.GetOrder(), (std::vector<std::uint8_t>{0, 1, 2}));
    menu.PerformItem(3);
    EXPECT_EQ(copies, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));
}
} // namespace
