// The modulation display: a modulation manager (a stand-in with the face the
// editor's manager uses) selects a source, the slider says "HasModulation"
// and draws the modulated range; drags edit the amount with the sticky zones
// at zero and at the range ends; the click rules, the reversed amount and
// the destination index.

#include "BareXServer.h"

#include "FeatureFixture.h"

#include "widgets/common/ModulationManagerDest.h"
#include "widgets/sliders/features/WithModulationDisplay.h"
#include "widgets/sliders/views/SoftBar.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using lib::WithModulationDisplay;
using Modulation = Composed<lib::SoftBar, WithModulationDisplay>;

/** What the editor's modulation manager does with its destinations: it takes
    each widget as a destination (refusing one that is none), tells it its
    index, and on selecting a source shows the modulation on the destinations
    that the source drives and hides it on the others. */
class ModulationManagerStandIn
{
public:
    void AddDestination(juce::Component& widget)
    {
        auto* destination = dynamic_cast<lib::ModulationManagerDest*>(&widget);
        if (destination == nullptr)
            QUILVANE_THROW("ModulationManager: " + widget.getName().toStdString() + " is not a modulation destination");
        destination->OnRegistered(static_cast<int>(mDestinations.size()));
        mDestinations.push_back(destination);
    }
    /** -1 selects no source. */
    void SelectSource(int source)
    {
        for (lib::ModulationManagerDest* destination : mDestinations)
            destination->SetModulationMode(source >= 0);
    }

private:
    std::vector<lib::ModulationManagerDest*> mDestinations;
};

class WithModulationDisplayTest : public FeatureFixture
{
protected:
    /** A bar over Volume whose amount is Gain, with further attributes. */
    Modulation& MakeModulation(const std::string& attributes = "", bool activation = false)
    {
        return Make<Modulation>(std::string(R"(<softbar param="Volume" horizontal="1" w="200" h="20" )") + attributes +
                                R"(><multiple_params param="Gain" title="mod-amount"/>)" +
                                (activation ? R"(<multiple_params param="One" title="mod-activated"/>)" : "") +
                                "</softbar>");
    }
    /** Every value the slider's "HasModulation" sends, through its registry. */
    std::vector<int>& Listen(Modulation& slider)
    {
        ui::SignalInfo info;
        EXPECT_TRUE(slider.GetSignal("HasModulation", info));
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int value) {
            mHasModulation.push_back(value);
        });
        return mHasModulation;
    }

    /** A drag of the horizontal bar from its middle, to the right. */
    void DragRight(juce::ComponentPeer& peer, float distance, juce::ModifierKeys mods)
    {
        const juce::ModifierKeys pressed = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        const juce::Point<float> from{100.0f, 10.0f};
        PointerWith(peer, from, pressed);
        for (int step = 1; step <= 5; ++step)
            PointerWith(peer, from.translated(distance * static_cast<float>(step) / 5.0f, 0.0f), pressed);
        PointerWith(peer, from.translated(distance, 0.0f), mods);
    }

    std::vector<int> mHasModulation;
};

TEST_F(WithModulationDisplayTest, SelectingASourceSaysHasModulationAndShowsTheRange)
{
    Modulation& bar = MakeModulation();
    ShowInWindow();
    Param(kVolume).Change(0.2f);
    Param(kGain).Change(0.75f); // amount 0.5: the range runs from 0.2 to 0.7
    const std::vector<int>& said = Listen(bar);
    ModulationManagerStandIn manager;
    manager.AddDestination(bar);
    const juce::Colour insideBefore = Painted(bar, 120, 10);
    const juce::Colour beyondBefore = Painted(bar, 180, 10);

    manager.SelectSource(0);
    EXPECT_TRUE(bar.mModulationShown);
    ASSERT_EQ(said, std::vector<int>{1});
    EXPECT_EQ(bar.GetMainValueDisplayState(), 2);
    const juce::Colour inside = Painted(bar, 120, 10);
    EXPECT_NE(inside, insideBefore);
    EXPECT_GT(inside.getRed(), inside.getBlue()); // the orange of "mod-color"
    EXPECT_EQ(Painted(bar, 180, 10), beyondBefore);

    // A model update of the amount says it again; no source hides the range.
    Param(kGain).Change(0.5f);
    EXPECT_EQ(said.back(), 0);
    manager.SelectSource(-1);
    EXPECT_FALSE(bar.mModulationShown);
    EXPECT_EQ(bar.GetMainValueDisplayState(), 0);
}

TEST_F(WithModulationDisplayTest, WhileShownAPlainDragEditsTheAmountAndAShiftDragTheValue)
{
    Modulation& bar = MakeModulation();
    juce::ComponentPeer& peer = ShowInWindow();
    Param(kVolume).Change(0.2f);
    Param(kGain).Change(0.75f);
    bar.SetModulationShown(true);
    // 30 px to the right at the amount's 0.0026666669 per pixel; the range stays inside.
    DragRight(peer, 30.0f, juce::ModifierKeys());
    EXPECT_NEAR(Param(kGain).mValue, 0.83f, 1e-4f);
    EXPECT_FLOAT_EQ(Param(kVolume).mValue, 0.2f);
    EXPECT_EQ(Count(kGain, "begin"), 1);
    EXPECT_EQ(Count(kGain, "end"), 1);
    DragRight(peer, 25.0f, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR(Param(kVolume).mValue, 0.3f, 1e-4f); // the slider's own 0.004 per pixel
    EXPECT_NEAR(Param(kGain).mValue, 0.83f, 1e-4f);
}

TEST_F(WithModulationDisplayTest, TheManagerRefusesAWidgetThatIsNoDestination)
{
    ModulationManagerStandIn manager;
    juce::Component plain("plain");
    EXPECT_THROW(manager.AddDestination(plain), Quilvane::CException);
}

TEST_F(WithModulationDisplayTest, TheAmountDragSticksAtZeroAndAtTheRangeEnds)
{
    Modulation& bar = MakeModulation();
    struct Case
    {
        float mBase;
        float mStart;
        float mDelta;
        float mValue;
        bool mReanchor;
    };
    for (const Case& c : {Case{0.5f, 0.6f, -0.15f, 0.5f, false}, Case{0.5f, 0.6f, -0.2f, 0.475f, true},
                          Case{0.8f, 0.55f, 0.1f, 0.6f, false}, Case{0.8f, 0.55f, 0.2f, 0.675f, true},
                          Case{0.5f, 0.5f, 0.005f, 0.505f, false}, Case{0.5f, 0.5f, 0.02f, 0.52f, true},
                          // A base at the very bottom: the zero crossing alone decides.
                          Case{0.01f, 0.6f, -0.15f, 0.5f, false}})
    {
        Param(kVolume).mValue = c.mBase;
        const lib::DraggedValue answer = bar.ComputeDraggedValue(kGain, c.mStart, c.mDelta);
        EXPECT_NEAR(answer.first, c.mValue, 1e-5f) << c.mBase << " " << c.mStart << " " << c.mDelta;
        EXPECT_EQ(answer.second, c.mReanchor) << c.mBase << " " << c.mStart << " " << c.mDelta;
    }
    // No answer for another parameter, nor without a dead zone: the slider
    // then takes start + delta.
    EXPECT_EQ(static_cast<WithModulationDisplay&>(bar).ComputeDraggedValue(kVolume, 0.6f, 0.1f).first,
              SliderFeature::kNoDraggedValue);
    EXPECT_FLOAT_EQ(bar.ComputeDraggedValue(kVolume, 0.6f, 0.1f).first, 0.7f);
    Modulation& free = MakeModulation(R"(mod-dead-zone="0")");
    EXPECT_EQ(static_cast<WithModulationDisplay&>(free).ComputeDraggedValue(kGain, 0.6f, -0.15f).first,
              SliderFeature::kNoDraggedValue);
}

TEST_F(WithModulationDisplayTest, TheClicksChooseTheAmountOrTheValue)
{
    using Keys = juce::ModifierKeys;
    struct Case
    {
        const char* mAttributes;
        int mMods;
        unsigned mDragged;
    };
    for (const Case& c :
         {Case{"", Keys::leftButtonModifier, kGain}, Case{"", Keys::leftButtonModifier | Keys::shiftModifier, kVolume},
          Case{R"(mod-amount-click="shift" mod-base-click="shift")", Keys::shiftModifier, kVolume},
          Case{R"(mod-amount-click="shift" mod-base-click="shift")", 0, kVolume},
          Case{R"(mod-amount-click="shift+alt" mod-base-click="shift")", Keys::shiftModifier | Keys::altModifier,
               kGain},
          Case{R"(mod-base-click="any")", Keys::leftButtonModifier, kVolume}})
    {
        Modulation& bar = MakeModulation(c.mAttributes);
        bar.SetModulationShown(true);
        int id = kVolume;
        EXPECT_FALSE(bar.HandleMouseEvent(lib::ISlider::kMouseDrag, EventAt(bar, {5.0f, 5.0f}, Keys(c.mMods)), id));
        EXPECT_EQ(id, static_cast<int>(c.mDragged)) << c.mAttributes << " " << c.mMods;
    }
}

TEST_F(WithModulationDisplayTest, AReversedAmountDragsAndReadsTheOtherWay)
{
    Modulation& bar = MakeModulation(R"(mod-reverse="1")");
    Param(kGain).mValue = 0.75f;
    EXPECT_FLOAT_EQ(bar.GetAmount(), -0.5f);
    EXPECT_EQ(bar.GetDragSensitivity(EventAt(bar, {5.0f, 5.0f}), kGain), SliderFeature::kNoSensitivity);
    bar.SetModulationShown(true);
    EXPECT_FLOAT_EQ(bar.GetDragSensitivity(EventAt(bar, {5.0f, 5.0f}), kGain), -0.0026666669f);
    EXPECT_EQ(bar.GetDragSensitivity(EventAt(bar, {5.0f, 5.0f}, juce::ModifierKeys::ctrlModifier), kGain),
              -SliderFeature::kNoSensitivity);
    std::vector<lib::TooltipEntry> entries;
    bar.FillTooltipEntries(entries);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().mParamId, static_cast<int>(kGain));
    EXPECT_EQ(entries.back().mText.front(), '-') << entries.back().mText;
}

TEST_F(WithModulationDisplayTest, AlwaysOnCannotBeSwitchedOff)
{
    Modulation& bar = MakeModulation(R"(mod-assign-always-on="1")");
    EXPECT_TRUE(bar.mModulationShown);
    bar.SetModulationMode(false);
    ui::SignalInfo info;
    ASSERT_TRUE(bar.GetSlot("ShowHideModulation", info));
    boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject)(0);
    EXPECT_TRUE(bar.mModulationShown);
}

TEST_F(WithModulationDisplayTest, AnInactiveModulationSaysNoModulationOnUpdates)
{
    Modulation& bar = MakeModulation("", true);
    Param(kGain).Change(0.75f);
    Param(kOne).Change(0.0f);
    const std::vector<int>& said = Listen(bar);
    bar.SetModulationShown(true);
    // Showing reports the non-zero amount; an update weighs the activation.
    EXPECT_EQ(said, std::vector<int>{1});
    Param(kGain).Change(0.8f);
    EXPECT_EQ(said.back(), 0);
    Param(kOne).Change(1.0f);
    EXPECT_EQ(said.back(), 1);
}

TEST_F(WithModulationDisplayTest, TheDestinationIndexMovesTheFeedbackWindow)
{
    mBlocks[20] = std::string(64, '\0');
    Modulation& bar = Make<Modulation>(R"(<softbar param="Volume" feedback-data-type="byte" feedback-data-offset="4"
        feedback-data-size="8" feedback-history-size="8" use-dest-index-as-feedback-offset="1" w="200" h="20">
        <multiple_params param="Gain" title="mod-amount"/><multiple_params param="20" title="feedback"/></softbar>)");
    bar.UpdateViewFromModel(2);
    EXPECT_FALSE(bar.mHistory.empty());
    bar.OnRegistered(3);
    EXPECT_EQ(bar.mCurrentDataOffset, 28u);
    EXPECT_EQ(bar.mAssignedByteIndex, 3u);
    EXPECT_TRUE(bar.mHistory.empty());
    Modulation& plain = MakeModulation(R"(feedback-data-offset="4")");
    plain.OnRegistered(3);
    EXPECT_EQ(plain.mCurrentDataOffset, 4u);
    EXPECT_EQ(plain.mAssignedByteIndex, 3u);
}

TEST_F(WithModulationDisplayTest, ASliderWithoutAnAmountIsRefused)
{
    try
    {
        Make<Modulation>(R"(<softbar param="Volume"/>)");
        FAIL() << "no error";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("(slider) : WithModulationDisplay requires a multiple-param with title \"mod-amount\" "),
                  std::string::npos)
            << error.what();
    }
}
} // namespace
