// The map and transfer assignment modes on the controls: in a product that
// declares "MapAssignModeOn" and "ParamTransferAssignModeOn", switching either
// tints the learn records of the controls whose parameters take part in it
// (an automatable host parameter in map mode, a "param-transfer-target" one in
// transfer mode) and holds their mouse edits; switching it off clears them.

#include "ControllerModelSupport.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Midi/MidiAssignable.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarGuiParamController.h"
#include "VST3/HardwareServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace
{
/** The two host parameters after the two reserved ones. */
constexpr Vst::ParamID kCutoff = 2;
constexpr Vst::ParamID kDrive = 3;

/** A product with the map and transfer assignment parameters: the controls' learn
    records follow their modes by the roles of their parameters. */
class ControlsAssignModes : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "controls-assign-modes",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Drive\" defaultvalnorm=\"0.5\" param-transfer-target=\"1\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"MapAssignModeOn\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"ParamTransferAssignModeOn\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n");
    }

    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>();
        ASSERT_EQ(mController->Edit().initialize(nullptr), kResultOk);
        CallOnMessageThread([this] {
            for (const Vst::ParamID id : {kCutoff, kDrive})
            {
                mOwners.push_back(std::make_unique<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent>("knob"));
                mControllers.push_back(std::make_unique<DadarGuiParamController>(mController->Face(), id));
                mRecords.push_back(std::make_unique<Quilvane::JuceQuilvaneLib::MidiAssignable>());
                mRecords.back()->Init(&mController->MidiAssignments(), mOwners.back().get(), mControllers.back().get());
            }
        });
    }

    void TearDown() override
    {
        CallOnMessageThread([this] {
            mRecords.clear();
            mControllers.clear();
            mOwners.clear();
        });
    }

    /** Switches a mode through a control bound to its general parameter. */
    void SetMode(std::int32_t index, float value)
    {
        const std::optional<std::uint32_t> id = mController->Face().ReservedIds().GetGeneralParamId(index, 0);
        ASSERT_TRUE(id.has_value()) << index;
        CallOnMessageThread([&] { DadarGuiParamController(mController->Face(), *id).SetNormalizedValue(value); });
    }

    juce::Colour Tint(std::size_t record)
    {
        juce::Colour tint;
        CallOnMessageThread([&] { tint = mRecords[record]->GetLearnOverlayColour(); });
        return tint;
    }

    std::unique_ptr<controllertest::ModelController> mController;
    std::vector<std::unique_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent>> mOwners;
    std::vector<std::unique_ptr<DadarGuiParamController>> mControllers;
    std::vector<std::unique_ptr<Quilvane::JuceQuilvaneLib::MidiAssignable>> mRecords;
};
} // namespace

TEST_F(ControlsAssignModes, TheMapAndTransferModesTintTheControlsOfTheirParameters)
{
    const juce::Colour none(Quilvane::JuceQuilvaneLib::MidiAssignable::kNoTint);
    const juce::Colour violet(Quilvane::JuceQuilvaneLib::MidiAssignable::kUnassignedTint);
    ASSERT_EQ(mController->MidiAssignments().GetLearnRecords().GetCount(), 2u);
    EXPECT_TRUE(mControllers[0]->IsMappingDestination());
    EXPECT_FALSE(mControllers[0]->IsTransferAssignable());
    EXPECT_TRUE(mControllers[1]->IsTransferAssignable());
    EXPECT_EQ(Tint(0), none);

    SetMode(12, 1.0f); // "MapAssignModeOn"
    EXPECT_TRUE(controllertest::WaitFor([this, violet] { return Tint(0) == violet; }));
    EXPECT_TRUE(mRecords[0]->IsAssignModeActive());
    SetMode(12, 0.0f);
    EXPECT_TRUE(controllertest::WaitFor([this, none] { return Tint(0) == none && Tint(1) == none; }));

    SetMode(43, 1.0f); // "ParamTransferAssignModeOn"
    EXPECT_TRUE(controllertest::WaitFor([this, violet] { return Tint(1) == violet; }));
    EXPECT_TRUE(mRecords[1]->IsAssignModeActive());
    EXPECT_EQ(Tint(0), none) << "a parameter that takes no part in transfers shows nothing";
    SetMode(43, 0.0f);
    EXPECT_TRUE(controllertest::WaitFor([this, none] { return Tint(1) == none; }));
    EXPECT_FALSE(mRecords[1]->IsAssignModeActive());
}
