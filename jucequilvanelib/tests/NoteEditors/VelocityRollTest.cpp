// The velocity roll ("velocityroll") built from GUI XML over the widgets'
// parameter model: the fader sliders it needs, which of them it shows and how
// wide, the selection it shares with the piano roll, the drags it hands on to
// the other selected sliders, and its painted bars.

#include "ControlsFixture.h"
#include "FloatParamsBuilder.h"
#include "NoteEditorFixture.h"

#include "widgets/sequencers/VelocityRollWithFloatParams.h"
#include "widgets/sliders/common/ISlider.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace velocityroll
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::ISlider;
using Quilvane::JuceQuilvaneLib::PianoRollWithFloatParams;
using Quilvane::JuceQuilvaneLib::VelocityRollWithFloatParams;

constexpr unsigned kFirstId = 2000;

struct RollShape
{
    int steps = 16;
    int slots = 2;
    int width = 800;
};

/** The roll "VelRoll" with every expected name declared and one vertical fader per slot, 10 x 100
    pixels at the left of its step; `leftOut` names parameters or sliders that are not there. */
std::string VelocityRollXml(RollShape shape, const std::vector<std::string>& leftOut = {}, bool defaults = false)
{
    const auto absent = [&](const std::string& name) {
        return std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end();
    };
    std::string xml = "<velocityroll title=\"VelRoll\" x=\"0\" y=\"0\" w=\"" + std::to_string(shape.width) +
                      "\" h=\"100\" steps-color=\"#FF3366CC\" edited-note-color=\"#FFFFFF00\"" +
                      (defaults ? std::string()
                                : " steps-count=\"" + std::to_string(shape.steps) + "\" max-steps-per-column=\"" +
                                      std::to_string(shape.slots) + "\"") +
                      ">";
    for (const std::string& name : PianoRollWithFloatParams::ExpectedNames(shape.steps, shape.slots))
        if (!absent(name))
            xml += "<multiple_params param=\"" + name + "\" title=\"" + name + "\"/>";
    const int stepWidth = shape.width / shape.steps;
    for (int s = 0; s < shape.steps; ++s)
        for (int i = 0; i < shape.slots; ++i)
        {
            const std::string suffix = "_S" + std::to_string(s) + "_I" + std::to_string(i);
            if (absent("VelRoll_Slider" + suffix))
                continue;
            xml += "<slider type=\"fader\" title=\"VelRoll_Slider" + suffix + "\" param=\"Velocity" + suffix +
                   "\" x=\"" + std::to_string(s * stepWidth) + "\" y=\"0\" w=\"10\" h=\"100\" fader-size=\"10\"/>";
        }
    return xml + "</velocityroll>";
}

class VelocityRollTest : public ControlsFixture
{
protected:
    bool BuildRoll(RollShape shape, const std::string& xml, std::map<std::string, float> values = {})
    {
        const std::string file = noteeditorfixture::WriteComponentsFile("velocityroll", ++mBuilds, xml);
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(shape.width, 300);
        auto builder = std::make_unique<noteeditorfixture::FloatParamsBuilder>(
            &mPresets, &mMidi, mRoot.get(), mCalls,
            noteeditorfixture::FloatParamsBuilder::Shape{128, shape.steps, shape.slots, kFirstId, false});
        builder->mValues = std::move(values);
        mRollBuilder = builder.get();
        mBuilder = std::move(builder);
        const bool built = mBuilder->BuildUI(file, "", "", true, nullptr);
        std::remove(file.c_str());
        if (built)
        {
            mRoll = &BuiltAs<VelocityRollWithFloatParams>("VelRoll");
            mRoll->LayoutChildren();
        }
        mCalls.clear();
        return built;
    }
    ISlider& Slider(int step, int slot) const
    {
        ISlider* slider = mRoll->GetSlider(step, slot);
        if (slider == nullptr)
            throw std::runtime_error("no slider");
        return *slider;
    }
    float Attribute(int step, int slot, const char* name) const
    {
        return Slider(step, slot).GetAttributesMap().FindAttribute(name).mGetter(Slider(step, slot)).ToFloat();
    }
    std::uint32_t ColourAttribute(int step, int slot, const char* name) const
    {
        return Slider(step, slot).GetAttributesMap().FindAttribute(name).mGetter(Slider(step, slot)).ToColour();
    }

    noteeditorfixture::FloatParamsBuilder* mRollBuilder = nullptr;
    VelocityRollWithFloatParams* mRoll = nullptr;
};

TEST_F(VelocityRollTest, TheDefaultRollNeedsEveryOneOfItsSliders)
{
    const RollShape defaults{64, 6, 768};
    ASSERT_TRUE(BuildRoll(defaults, VelocityRollXml(defaults, {}, true))) << mBuilder->GetBuildError();
    EXPECT_EQ(mRoll->GetPositions().paramCount, 1221u);
    EXPECT_EQ(mRoll->GetRowCount(), 128u);
    EXPECT_NE(mRoll->GetSlider(63, 5), nullptr);
    EXPECT_EQ(mRoll->GetSlider(64, 0), nullptr);

    const struct
    {
        std::string leftOut;
        std::string error;
    } failures[] = {
        {"VelRoll_Slider_S12_I0", "Missing sliders"},
        {"Pitch_S0_I5", "Velocity Roll : unable to find mandatory parameter : IsRunning, PositionPointerCurrentStep, "
                        "PositionPointerInStep, Pitch_Sx, Length_Sx, and Velocity_Sx"},
    };
    for (const auto& f : failures)
    {
        EXPECT_FALSE(BuildRoll(defaults, VelocityRollXml(defaults, {f.leftOut}, true))) << f.leftOut;
        EXPECT_NE(mBuilder->GetBuildError().find(f.error), std::string::npos) << mBuilder->GetBuildError();
    }
    // A slider without the fader feature is refused at build, not at its first layout.
    const RollShape small{1, 1, 100};
    std::string plain = VelocityRollXml(small);
    plain.replace(plain.find(" type=\"fader\""), 13, "");
    EXPECT_FALSE(BuildRoll(small, plain));
    EXPECT_NE(mBuilder->GetBuildError().find("VelRoll_Slider_S0_I0 : attribute fader-color not found."),
              std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(VelocityRollTest, ASliderShowsWhileItsSlotHoldsANoteAndSpansItsLength)
{
    const RollShape shape;
    const std::map<std::string, float> values = {{"Pitch_S0_I0", 60.0f / 128.0f},  {"Length_S0_I0", 3.0f / 127.0f},
                                                 {"Velocity_S0_I0", 1.0f},         {"StepState_S0", 1.0f},
                                                 {"Pitch_S1_I0", 127.0f / 128.0f}, {"StepState_S1", 0.3f},
                                                 {"Pitch_S2_I0", 127.0f / 128.0f}, {"StepState_S2", 0.0f}};
    ASSERT_TRUE(BuildRoll(shape, VelocityRollXml(shape), values)) << mBuilder->GetBuildError();
    const struct
    {
        int step;
        int slot;
        bool shown;
        int width;
    } cases[] = {
        {0, 0, true, 100}, // length index 3: four half steps of 50 pixels
        {0, 1, false, 10}, // pitch index 128 marks an empty slot
        {1, 0, true, 25},  // a step state of 0.3 is not empty here
        {2, 0, false, 10}, // only a step state of exactly 0 is
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Slider(c.step, c.slot).isVisible(), c.shown) << c.step << "," << c.slot;
        EXPECT_EQ(Slider(c.step, c.slot).getWidth(), c.width) << c.step << "," << c.slot;
    }
    // Full velocity keeps the steps colour; lower ones fade it.
    EXPECT_EQ(ColourAttribute(0, 0, "fader-color"), 0xFF3366CCu);
    EXPECT_EQ(juce::Colour(ColourAttribute(1, 0, "fader-color")).getSaturation() <
                  juce::Colour(0xFF3366CCu).getSaturation(),
              true);

    // A step state change refreshes slot 0 of its step only.
    for (const char* name : {"Pitch_S3_I0", "Pitch_S3_I1"})
        mRollBuilder->ByName(name).mValue = 5.0f / 128.0f;
    mRollBuilder->ByName("StepState_S3").mValue = 1.0f;
    mRoll->UpdateViewFromModel(static_cast<int>(mRoll->GetPositions().firstStepState + 3));
    EXPECT_TRUE(Slider(3, 0).isVisible());
    EXPECT_FALSE(Slider(3, 1).isVisible());
    mRoll->LayoutChildren();
    EXPECT_TRUE(Slider(3, 1).isVisible());
}

TEST_F(VelocityRollTest, TheSelectionFollowsClicksAndThePianoRoll)
{
    const RollShape shape;
    ASSERT_TRUE(BuildRoll(shape, VelocityRollXml(shape))) << mBuilder->GetBuildError();
    std::vector<std::pair<int, int>> emitted;
    ui::SignalInfo signal;
    ASSERT_TRUE(mRoll->GetSignal("CurentNoteChanged", signal));
    boost::any_cast<ui::SignalOf<void(int, int)>*>(signal.mObject)->connect([&](int s, int i) {
        emitted.emplace_back(s, i);
    });
    ui::SignalInfo slot;
    ASSERT_TRUE(mRoll->GetSlot("SetEditedNote", slot));
    const auto setEdited = boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject);

    using Pairs = std::vector<std::pair<int, int>>;
    setEdited(-1, -1);
    setEdited(3, 0);
    setEdited(5, 1);
    setEdited(16, 0); // outside the grid of sliders
    EXPECT_EQ(mRoll->GetSliderSelection(), (Pairs{{3, 0}, {5, 1}}));
    EXPECT_EQ(Attribute(5, 1, "fader-border-thickness"), 2.0f);
    EXPECT_EQ(ColourAttribute(5, 1, "fader-border-color"), 0xFFFFFF00u);
    EXPECT_TRUE(emitted.empty());

    // A click on a selected slider keeps the whole selection and says nothing.
    mRoll->OnClick(&Slider(3, 0));
    EXPECT_EQ(mRoll->GetSliderSelection(), (Pairs{{3, 0}, {5, 1}}));
    EXPECT_TRUE(emitted.empty());
    // An unselected one becomes the only selection.
    mRoll->OnClick(&Slider(7, 1));
    EXPECT_EQ(emitted, (Pairs{{-1, -1}, {7, 1}}));
    EXPECT_EQ(mRoll->GetSliderSelection(), (Pairs{{7, 1}}));
    EXPECT_EQ(Attribute(3, 0, "fader-border-thickness"), 0.0f);
}

TEST_F(VelocityRollTest, ADragOnOneSelectedSliderMovesTheOthersByTheSameOffset)
{
    const RollShape shape;
    std::map<std::string, float> values;
    for (int s : {0, 1, 2})
    {
        values["Pitch_S" + std::to_string(s) + "_I0"] = 60.0f / 128.0f;
        values["StepState_S" + std::to_string(s)] = 1.0f;
        values["Velocity_S" + std::to_string(s) + "_I0"] = 0.25f + 0.25f * static_cast<float>(s);
    }
    ASSERT_TRUE(BuildRoll(shape, VelocityRollXml(shape), values)) << mBuilder->GetBuildError();
    ui::SignalInfo slot;
    ASSERT_TRUE(mRoll->GetSlot("SetEditedNote", slot));
    const auto setEdited = boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject);
    for (int s : {0, 1, 2})
        setEdited(s, 0);

    ISlider& dragged = Slider(1, 0);
    const juce::Point<float> down(5.0f, 50.0f);
    mCalls.clear();
    mRoll->OnMouseDown(&dragged, noteeditorfixture::MouseAt(dragged, down, down, {}));
    mRoll->OnMouseDrag(&dragged, noteeditorfixture::MouseAt(dragged, down + juce::Point<float>(0.0f, -7.6f), down,
                                                            juce::ModifierKeys()));
    mRoll->OnMouseUp(&dragged, noteeditorfixture::MouseAt(dragged, down + juce::Point<float>(0.0f, -7.6f), down,
                                                          juce::ModifierKeys()));
    // The last value the sliders sent for a velocity; -1 for none.
    const auto value = [&](int s) {
        float last = -1.0f;
        for (const Call& call : mCalls)
            if (call.mParamId == mRollBuilder->IdOf("Velocity_S" + std::to_string(s) + "_I0") &&
                (call.mWhat == "perform" || call.mWhat == "set"))
                last = call.mValue;
        return last;
    };
    // The dragged slider's own events are its own; the other two rose by the same amount.
    EXPECT_EQ(value(1), -1.0f);
    EXPECT_GT(value(0), 0.25f);
    EXPECT_NEAR(value(2) - 0.75f, value(0) - 0.25f, 1e-4f);
}

TEST_F(VelocityRollTest, ThePaintedBarsStandWhereTheirVelocitiesPutThem)
{
    const RollShape shape{4, 1, 160};
    const std::map<std::string, float> values = {{"Pitch_S0_I0", 60.0f / 128.0f}, {"StepState_S0", 1.0f},
                                                 {"Velocity_S0_I0", 0.8f},        {"Pitch_S2_I0", 62.0f / 128.0f},
                                                 {"StepState_S2", 1.0f},          {"Velocity_S2_I0", 0.2f}};
    ASSERT_TRUE(BuildRoll(shape, VelocityRollXml(shape), values)) << mBuilder->GetBuildError();
    const juce::Image image = Snapshot(*mRoll);
    const juce::File png = juce::File(testsupport::ScratchRoot()).getChildFile("velocityroll.png");
    png.deleteFile();
    {
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    const juce::Colour full(0xFF3366CC);
    const juce::Colour high = mRoll->GetNoteColour(0.8f);
    const juce::Colour low = mRoll->GetNoteColour(0.2f);
    // Velocity 0.8 puts its handle near the top, 0.2 near the bottom; step 1 holds no note.
    EXPECT_TRUE(ColoursNear(image.getPixelAt(10, 20), high, 3));
    EXPECT_FALSE(ColoursNear(image.getPixelAt(10, 80), high, 3));
    EXPECT_TRUE(ColoursNear(image.getPixelAt(90, 80), low, 3));
    EXPECT_FALSE(ColoursNear(image.getPixelAt(90, 20), low, 3));
    for (int y = 0; y < 100; y += 5)
        EXPECT_FALSE(ColoursNear(image.getPixelAt(45, y), full, 60)) << y;
}
} // namespace velocityroll
