// The learn record of one bound parameter and the records of a manager: the
// errors of a record without an owner, the assignment a record shows when it
// attaches, the tint rules of the learn, map and transfer modes, the
// assignment record of the plug-in read from its bytes, and a slider whose
// set-up fails after its records were made leaves none registered.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "LearnFixture.h"

#include "Midi/MidiLearnBinding.h"
#include "Midi/MidiLearnRecords.h"
#include "Utils/SShared.h"
#include "widgets/sliders/Sliders.h"

#include "CException.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace learnrecordstest
{
using namespace midilearntest;

class LearnRecordsTest : public LearnFixture
{
protected:
    LearnRecordsTest() : mBuilderOnly(&mPresets, &mManager, &mOwner, mCalls) {}

    /** A controller of a parameter that may be assigned, made by the test. */
    std::unique_ptr<FakeController> Assignable(unsigned id)
    {
        auto controller = std::make_unique<FakeController>(id, mCalls);
        controller->mMidiAssignable = true;
        return controller;
    }

    ui::SmartComponent mOwner{"Owner"};
    LearnBuilder mBuilderOnly;
};

/** A parameter that takes part in map and transfer assignment as well. */
class EveryKindController : public FakeController
{
public:
    using FakeController::FakeController;
    bool IsMappingSource() const override { return true; }
    bool IsMappingDestination() const override { return true; }
    bool IsTransferAssignable() const override { return true; }
};

/** A parameter with one role in the map or transfer assignment. */
class RoleController : public FakeController
{
public:
    enum class Role
    {
        kDestination,
        kTransfer
    };
    RoleController(unsigned id, std::vector<Call>& calls, Role role) : FakeController(id, calls), mRole(role) {}
    bool IsMappingDestination() const override { return mRole == Role::kDestination; }
    bool IsTransferAssignable() const override { return mRole == Role::kTransfer; }

private:
    Role mRole;
};

TEST_F(LearnRecordsTest, ARecordWithoutAnOwnerIsRefusedAndABindingWithoutRecordsHasNone)
{
    lib::MidiAssignable record;
    auto controller = Assignable(kVolume);
    try
    {
        record.Init(&mManager, nullptr, controller.get());
        ADD_FAILURE() << "a record without an owner was made";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot have a parent null", 0), 0u) << error.what();
        EXPECT_NE(std::string(error.what()).find("Init"), std::string::npos) << error.what();
    }
    EXPECT_EQ(mManager.mRecords.GetCount(), 0u);
    EXPECT_EQ(record.GetOwner(), nullptr);

    lib::MidiLearnBinding binding;
    EXPECT_EQ(binding.Find(-1), nullptr);
    EXPECT_FALSE(binding.IsLearnActive(-1));
    try
    {
        binding.Get(-1);
        ADD_FAILURE() << "a binding without records answered";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(
            std::string(error.what()).rfind("Calling GetMidiAssignable on IViewControlled \"\" with no parameters.", 0),
            0u)
            << error.what();
    }

    // Without a manager a record paints nothing, whatever its state.
    record.Init(nullptr, &mOwner, controller.get());
    record.SetMidiLearnModeOn(true);
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    EXPECT_FALSE(record.PaintLearnOverlay(g));
    EXPECT_TRUE(record.IsAssignModeActive());
}

TEST_F(LearnRecordsTest, AnAttachedRecordShowsTheFirstAssignmentThatIsNotShared)
{
    using Pairs = std::vector<std::pair<int, int>>;
    struct Case
    {
        Pairs mAssigned;
        Pairs mNonExclusive;
        std::pair<int, int> mShown;
    };
    const Case cases[] = {
        {{}, {}, {-1, -1}},
        {{{5, 0}, {7, 1}}, {}, {5, 0}},
        {{{5, 0}, {7, 1}}, {{5, 0}}, {7, 1}},
        // Every assignment shared: the pair shown before stays.
        {{{5, 0}, {7, 1}}, {{5, 0}, {7, 1}}, {9, 2}},
    };
    auto controller = Assignable(kVolume);
    for (const Case& c : cases)
    {
        mManager.mAssigned[static_cast<int>(kVolume)] = c.mAssigned;
        mManager.mNonExclusive[static_cast<int>(kVolume)] = c.mNonExclusive;
        lib::MidiAssignable record;
        record.Init(&mManager, &mOwner, controller.get());
        record.SetAssignedController(9, 2);
        record.SetSelectedForMidiAssignment(true);
        record.Attach(controller.get());
        EXPECT_EQ(std::make_pair(record.GetAssignedController(), record.GetAssignedChannel()), c.mShown)
            << c.mAssigned.size() << " assigned, " << c.mNonExclusive.size() << " shared";
        EXPECT_FALSE(record.IsSelectedForMidiAssignment());
    }
    EXPECT_EQ(mManager.mRecords.GetCount(), 0u);
}

TEST_F(LearnRecordsTest, TheTintFollowsTheModesWithTheTransferRuleLast)
{
    const juce::Colour none(lib::MidiAssignable::kNoTint);
    const juce::Colour red(lib::MidiAssignable::kAssignedTint);
    const juce::Colour violet(lib::MidiAssignable::kUnassignedTint);
    struct Case
    {
        const char* mWhat;
        bool mLearn, mMap, mMappedOrTarget, mTransfer, mTransferTarget;
        int mController;
        juce::Colour mTint;
        bool mActive;
    };
    const Case cases[] = {
        {"nothing on", false, false, false, false, false, -1, none, false},
        {"map assign, not mapped", false, true, false, false, false, -1, violet, true},
        {"map assign, mapped", false, true, true, false, false, -1, red, true},
        {"learn over map", true, true, true, false, false, -1, violet, true},
        {"learn, assigned", true, false, false, false, false, 4, red, true},
        {"transfer decides last", true, true, true, true, false, 4, violet, true},
        {"transfer target", false, false, false, true, true, -1, red, true},
    };
    EveryKindController controller(kVolume, mCalls);
    controller.mMidiAssignable = true;
    for (const Case& c : cases)
    {
        lib::MidiAssignable record;
        record.Init(&mManager, &mOwner, &controller);
        record.SetMidiLearnModeOn(c.mLearn);
        record.SetMapAssignModeOn(c.mMap);
        record.SetMappedToCurrentSource(c.mMappedOrTarget);
        record.SetTransferAssignModeOn(c.mTransfer);
        record.SetCurrentTransferTarget(c.mTransferTarget);
        record.SetAssignedController(c.mController, c.mController);
        EXPECT_EQ(record.GetLearnOverlayColour(), c.mTint) << c.mWhat;
        EXPECT_EQ(record.IsAssignModeActive(), c.mActive) << c.mWhat;
    }

    // A record that takes part in no assignment keeps every mode off.
    FakeController plain(kPan, mCalls);
    lib::MidiAssignable record;
    record.Init(&mManager, &mOwner, &plain);
    record.SetMidiLearnModeOn(true);
    record.SetMapAssignModeOn(true);
    record.SetTransferAssignModeOn(true);
    EXPECT_FALSE(record.HasLearnState());
    EXPECT_FALSE(record.IsAssignModeActive());
    EXPECT_EQ(record.GetLearnOverlayColour(), none);
}

TEST_F(LearnRecordsTest, TheAssignmentRecordIsReadFromItsBytesAndAWrongSizeIsLogged)
{
    auto volume = Assignable(kVolume);
    auto other = Assignable(kFirstNumbered);
    lib::MidiAssignable first;
    lib::MidiAssignable second;
    first.Init(&mManager, &mOwner, volume.get());
    second.Init(&mManager, &mOwner, other.get());
    EXPECT_EQ(mManager.mRecords.GetCount(), 2u);

    const auto bytes = [](std::int32_t param, std::int32_t controller, std::int32_t channel, std::size_t size) {
        std::string data(24, '\0');
        const std::int32_t fields[3] = {param, controller, channel};
        std::memcpy(data.data(), fields, sizeof fields);
        data.resize(size);
        return data;
    };
    mManager.mRecords.ApplyAssignmentRecord(bytes(static_cast<std::int32_t>(kVolume), 74, 2, 24), 900);
    EXPECT_EQ(first.GetAssignedController(), 74);
    EXPECT_EQ(first.GetAssignedChannel(), 2);
    EXPECT_EQ(second.GetAssignedController(), -1);
    EXPECT_TRUE(mLog.LinesWith("ParamIdMidiAssignmentChanged").empty());

    // Id -1 addresses every record; 12 bytes still hold the three fields.
    mManager.mRecords.ApplyAssignmentRecord(bytes(-1, 3, 0, 12), 900);
    EXPECT_EQ(first.GetAssignedController(), 3);
    EXPECT_EQ(second.GetAssignedController(), 3);
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("ParamIdMidiAssignmentChanged data value size is wrong for param :900, is 12 should "
                                 "be :24")
                      .size(),
                  1u);
    }
    // Too short for the fields: nothing changes.
    mManager.mRecords.ApplyAssignmentRecord(bytes(-1, 8, 0, 8), 900);
    EXPECT_EQ(first.GetAssignedController(), 3);

    // The selection and the mode reach a record that registers later.
    mManager.mRecords.SetMidiLearnModeOn(true);
    mManager.mRecords.SetSelectedParam(static_cast<int>(kFirstNumbered));
    EXPECT_TRUE(second.IsSelectedForMidiAssignment());
    EXPECT_FALSE(first.IsSelectedForMidiAssignment());
    lib::MidiAssignable late;
    late.Init(&mManager, &mOwner, other.get());
    EXPECT_TRUE(late.IsMidiLearnModeOn());
    EXPECT_TRUE(late.IsSelectedForMidiAssignment());
}

TEST_F(LearnRecordsTest, TheMapAndTransferValuesReachTheRecordsThatTakePartInThem)
{
    const juce::Colour none(lib::MidiAssignable::kNoTint);
    const juce::Colour red(lib::MidiAssignable::kAssignedTint);
    const juce::Colour violet(lib::MidiAssignable::kUnassignedTint);
    using Role = RoleController::Role;
    RoleController destination(kVolume, mCalls, Role::kDestination);
    RoleController transfer(kPan, mCalls, Role::kTransfer);
    RoleController otherTransfer(kFirstNumbered, mCalls, Role::kTransfer);
    auto plain = Assignable(kFirstNumbered + 1);
    lib::MidiAssignable toMap, toTransfer, otherToTransfer, learnOnly;
    toMap.Init(&mManager, &mOwner, &destination);
    toTransfer.Init(&mManager, &mOwner, &transfer);
    otherToTransfer.Init(&mManager, &mOwner, &otherTransfer);
    learnOnly.Init(&mManager, &mOwner, plain.get());
    lib::MidiLearnRecords& records = mManager.mRecords;

    records.SetMapAssignModeOn(true);
    EXPECT_EQ(toMap.GetLearnOverlayColour(), violet);
    EXPECT_TRUE(toMap.IsAssignModeActive());
    for (const lib::MidiAssignable* record : {&toTransfer, &learnOnly})
    {
        EXPECT_FALSE(record->HasLearnState());
        EXPECT_EQ(record->GetLearnOverlayColour(), none);
    }
    records.SetCurrentMapTarget(static_cast<int>(kVolume));
    EXPECT_EQ(toMap.GetLearnOverlayColour(), red);
    EXPECT_TRUE(toMap.IsLearnHighlighted());
    records.SetCurrentMapTarget(-1);
    EXPECT_EQ(toMap.GetLearnOverlayColour(), violet);

    const auto mapped = [](std::int32_t param, std::int32_t flag, std::size_t size) {
        std::string data(8, '\0');
        const std::int32_t fields[2] = {param, flag};
        std::memcpy(data.data(), fields, sizeof fields);
        data.resize(size);
        return data;
    };
    records.ApplyMappedRecord(mapped(static_cast<std::int32_t>(kVolume), 1, 8), 901);
    EXPECT_EQ(toMap.GetLearnOverlayColour(), red);
    records.ApplyMappedRecord(mapped(static_cast<std::int32_t>(kPan), 1, 8), 901);
    EXPECT_EQ(toMap.GetLearnOverlayColour(), red);
    records.ApplyMappedRecord(mapped(-1, 1, 8), 901);
    EXPECT_EQ(toMap.GetLearnOverlayColour(), violet);
    records.ApplyMappedRecord(mapped(static_cast<std::int32_t>(kVolume), 1, 6), 901);
    EXPECT_EQ(toMap.GetLearnOverlayColour(), violet);
    if (mLog.Active())
    {
        EXPECT_EQ(
            mLog.LinesWith("MacroAssignedParamIdChanged data value size is wrong for param :901, is 6 should be :8")
                .size(),
            1u);
    }
    records.SetMapAssignModeOn(false);
    EXPECT_FALSE(toMap.HasLearnState());
    EXPECT_FALSE(toMap.IsAssignModeActive());

    records.SetTransferAssignModeOn(true, static_cast<int>(kPan));
    EXPECT_EQ(toTransfer.GetLearnOverlayColour(), red);
    EXPECT_EQ(otherToTransfer.GetLearnOverlayColour(), violet);
    EXPECT_TRUE(otherToTransfer.IsAssignModeActive());
    EXPECT_FALSE(toMap.HasLearnState());
    EXPECT_FALSE(learnOnly.HasLearnState());
    // A record made while the mode is on takes it, and the target, at once.
    lib::MidiAssignable late;
    late.Init(&mManager, &mOwner, &transfer);
    EXPECT_EQ(late.GetLearnOverlayColour(), red);
    records.SetTransferAssignModeOn(false, -1);
    EXPECT_EQ(toTransfer.GetLearnOverlayColour(), none);
    EXPECT_FALSE(toTransfer.IsAssignModeActive());
}

TEST_F(LearnRecordsTest, ASliderWhoseSetUpFailsLeavesNoLearnRecordBehind)
{
    ui::SShared shared;
    shared.mParamGenerator = &mBuilderOnly;
    shared.mParamIdResolver = [this](const std::string& context, const std::string& name, bool& known) {
        return mBuilderOnly.GetParamIdFromName(context, name, known);
    };
    const auto create = [&](std::string text) {
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        return lib::CreateSliderFromXML(document.first_node(), "S", &mManager, shared);
    };
    // The view's attributes fail after the records were made.
    for (const char* xml : {R"(<softbar param="Volume" type="fader" fader-size="8" inner-width="3" margin-width="2"/>)",
                            R"(<softbar param="Volume" inner-height="3" margin-height="2"/>)"})
    {
        EXPECT_THROW(create(xml), Quilvane::CException) << xml;
        EXPECT_EQ(mManager.mRecords.GetCount(), 0u) << xml;
    }
    {
        auto built = create(R"(<softbar param="Volume" type="fader" fader-size="8"/>)");
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(mManager.mRecords.GetCount(), 1u);
    }
    EXPECT_EQ(mManager.mRecords.GetCount(), 0u);
}
} // namespace learnrecordstest
