// The draggable slot container: real pointer drags under a virtual X server
// reorder the slots live and write the processing order and the position
// parameters; drag handles limit where a drag starts; orders from the
// parameter move the slots or, when invalid, are replaced; bad declarations
// stop the build.

#include "SlotFixture.h"

#include "BareXServer.h"

#include "widgets/layout/DraggableSlot.h"
#include "widgets/layout/DraggableSlotContainer.h"

#include "CException.h"

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace
{
using namespace framemoretest;
using Quilvane::JuceQuilvaneLib::DraggableSlot;
using Quilvane::JuceQuilvaneLib::DraggableSlotContainer;

std::vector<int> Bytes(const std::string& data)
{
    return std::vector<int>(data.begin(), data.end());
}

struct DragCase
{
    float mFromX;
    std::vector<int> mOrder;
    std::vector<int> mXs; // SlotA .. SlotD after the drop
    int mDroppedAt;
    std::vector<float> mPositions; // Param1 .. Param4: slot 0 .. 3
};

class DraggableSlotTest : public SlotFixture
{
protected:
    /** The drag of one case from press to drop, and what it leaves. */
    void Check(const DragCase& row)
    {
        BuildAndShow();
        auto& dragged = BuiltAs<DraggableSlot>(row.mFromX < 100.0f ? "SlotA" : "SlotD");
        Pointer(*mPeer, {row.mFromX, 20.0f}, false);
        Pointer(*mPeer, {row.mFromX, 20.0f}, true);
        Pointer(*mPeer, {row.mFromX + 3.0f, 20.0f}, true);
        const bool hiddenDuringDrag = !dragged.isVisible();
        const bool cachedDuringDrag = BuiltAs<DraggableSlot>("SlotB").getCachedComponentImage() != nullptr;
        Pointer(*mPeer, {75.0f, 20.0f}, true);
        Pointer(*mPeer, {75.0f, 20.0f}, false);
        ASSERT_TRUE(PumpUntil([this] { return !mDropped.empty(); }));

        EXPECT_TRUE(hiddenDuringDrag);
        EXPECT_TRUE(cachedDuringDrag);
        EXPECT_TRUE(dragged.isVisible());
        EXPECT_EQ(BuiltAs<DraggableSlot>("SlotB").getCachedComponentImage(), nullptr);
        EXPECT_EQ(Bytes(Data(kFirstData)), row.mOrder);
        EXPECT_EQ(Positions({"SlotA", "SlotB", "SlotC", "SlotD"}), row.mXs);
        EXPECT_EQ(mDropped, std::vector<int>{row.mDroppedAt});
        for (unsigned slot = 0; slot < 4; ++slot)
            EXPECT_NEAR(Value(kFirstNumbered + 1 + slot), row.mPositions[slot], 1e-6) << "slot " << slot;
    }
    void BuildAndShow()
    {
        ASSERT_TRUE(Build("slots.xml")) << mBuilder->GetBuildError();
        mPeer = &ShowInWindow();
        ui::SignalInfo info;
        ASSERT_TRUE(BuiltAs<DraggableSlotContainer>("Slots").GetSignal("DraggableItemIndexChanged", info));
        mConnections.push_back(boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int position) {
            mDropped.push_back(position);
        }));
        ASSERT_TRUE(BuiltAs<DraggableSlotContainer>("Handled").GetSignal("DraggableItemIndexChanged", info));
        mConnections.push_back(boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int position) {
            mDropped.push_back(100 + position);
        }));
    }

    /** Presses at `from`, moves a little, then along `path`, and releases at its end. */
    void Drag(juce::Point<float> from, const std::vector<juce::Point<float>>& path)
    {
        Pointer(*mPeer, from, false);
        Pointer(*mPeer, from, true);
        Pointer(*mPeer, from + juce::Point<float>(3.0f, 0.0f), true);
        for (const auto& point : path)
            Pointer(*mPeer, point, true);
        Pointer(*mPeer, path.back(), false);
    }

    std::vector<int> Positions(const std::vector<std::string>& names)
    {
        std::vector<int> xs;
        for (const std::string& name : names)
            xs.push_back(BuiltAs<DraggableSlot>(name).getX());
        return xs;
    }

    std::string Data(unsigned id) { return mSlotBuilder->Controller(id)->mData; }
    float Value(unsigned id) { return mSlotBuilder->Controller(id)->mValue; }

    juce::ComponentPeer* mPeer = nullptr;
    std::vector<int> mDropped;
    std::vector<boost::signals2::scoped_connection> mConnections;
};

// With the dragged slot hidden the others close up, so x = 75 is over the
// slot that was at position 2 (first case) or at position 1 (second).
TEST_F(DraggableSlotTest, TheFirstSlotDraggedOverTheThirdLandsAfterIt)
{
    Check({25.0f, {1, 2, 0, 3}, {100, 0, 50, 150}, 2, {2.0f / 3.0f, 0.0f, 1.0f / 3.0f, 1.0f}});
}

TEST_F(DraggableSlotTest, TheLastSlotDraggedOverTheSecondLandsBeforeIt)
{
    Check({175.0f, {0, 3, 1, 2}, {0, 100, 150, 50}, 1, {0.0f, 2.0f / 3.0f, 1.0f, 1.0f / 3.0f}});
}

TEST_F(DraggableSlotTest, ADragThatPassesSeveralSlotsFollowsEachAndReportsTheFinalPosition)
{
    BuildAndShow();
    // SlotA over SlotB (x 25 after closing up), then over SlotD (x 125).
    Drag({25.0f, 20.0f}, {{25.0f, 20.0f}, {75.0f, 20.0f}, {125.0f, 20.0f}});
    ASSERT_TRUE(PumpUntil([this] { return !mDropped.empty(); }));
    EXPECT_EQ(Bytes(Data(kFirstData)), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(mDropped, std::vector<int>{3});
    EXPECT_EQ(BuiltAs<DraggableSlot>("SlotA").getX(), 150);
}

TEST_F(DraggableSlotTest, ADropWithoutAMoveStillReportsThePosition)
{
    BuildAndShow();
    // From SlotB straight to the empty end of the row, over no other slot.
    Pointer(*mPeer, {75.0f, 20.0f}, false);
    Pointer(*mPeer, {75.0f, 20.0f}, true);
    Pointer(*mPeer, {250.0f, 20.0f}, true);
    Pointer(*mPeer, {250.0f, 20.0f}, false);
    ASSERT_TRUE(PumpUntil([this] { return !mDropped.empty(); }));
    EXPECT_EQ(mDropped, std::vector<int>{1});
    EXPECT_EQ(Bytes(Data(kFirstData)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(BuiltAs<DraggableSlot>("SlotB").getX(), 50);
}

TEST_F(DraggableSlotTest, OnlyTheDragHandlesStartADragWhenTheSlotHasThem)
{
    BuildAndShow();
    // The spacer keeps its place first; the slots follow it.
    EXPECT_EQ(Positions({"HSlotA", "HSlotB", "HSlotC"}), (std::vector<int>{20, 70, 120}));
    const std::size_t callsBefore = Kinds(kFirstData + 1).size();

    // On the slot's body, away from its grip: no drag.
    Drag({50.0f, 120.0f}, {{100.0f, 120.0f}, {150.0f, 120.0f}});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    EXPECT_TRUE(mDropped.empty());
    EXPECT_EQ(Kinds(kFirstData + 1).size(), callsBefore);
    EXPECT_EQ(Positions({"HSlotA", "HSlotB", "HSlotC"}), (std::vector<int>{20, 70, 120}));

    // From the grip: HSlotA goes after HSlotC (x 100 once HSlotA has left).
    Drag({25.0f, 120.0f}, {{100.0f, 120.0f}});
    ASSERT_TRUE(PumpUntil([this] { return !mDropped.empty(); }));
    EXPECT_EQ(mDropped, std::vector<int>{102});
    EXPECT_EQ(Bytes(Data(kFirstData + 1)), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Positions({"HSlotA", "HSlotB", "HSlotC"}), (std::vector<int>{120, 20, 70}));
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("Spacer").getX(), 0);
}

TEST_F(DraggableSlotTest, AnOrderFromTheParameterMovesTheSlotsOrIsReplacedWhenInvalid)
{
    ASSERT_TRUE(Build("slots.xml")) << mBuilder->GetBuildError();
    FakeController& order = *mSlotBuilder->Controller(kFirstData + 1);
    const auto set = [&order](std::vector<char> bytes) {
        order.mData.assign(bytes.begin(), bytes.end());
        order.Change(0.0f);
    };
    set({2, 0, 1});
    EXPECT_EQ(Positions({"HSlotA", "HSlotB", "HSlotC"}), (std::vector<int>{70, 120, 20}));
    EXPECT_EQ(BuiltAs<DraggableSlotContainer>("Handled").GetSlots().front()->getName().toStdString(), "HSlotC");

    for (const std::vector<char>& invalid : {std::vector<char>{0, 0, 1}, std::vector<char>{0, 3, 1}})
    {
        set(invalid);
        EXPECT_EQ(Bytes(order.mData), (std::vector<int>{0, 1, 2}));
        // The slots stay where the last valid order put them.
        EXPECT_EQ(Positions({"HSlotA", "HSlotB", "HSlotC"}), (std::vector<int>{70, 120, 20}));
    }

    // The four-slot container also writes its position parameters.
    FakeController& four = *mSlotBuilder->Controller(kFirstData);
    four.mData = std::string{3, 2, 1, 0};
    four.Change(0.0f);
    EXPECT_EQ(Positions({"SlotA", "SlotB", "SlotC", "SlotD"}), (std::vector<int>{150, 100, 50, 0}));
    EXPECT_NEAR(Value(kFirstNumbered + 1), 1.0f, 1e-6);
    EXPECT_NEAR(Value(kFirstNumbered + 4), 0.0f, 1e-6);
}

TEST_F(DraggableSlotTest, BadDeclarationsStopTheBuild)
{
    struct Case
    {
        std::vector<unsigned> mIds;
        std::int64_t mSlots;
        int mSteps;
        std::size_t mDataSize;
        const char* mMessage;
    };
    const unsigned data = kFirstData + 5;
    const unsigned p = kFirstNumbered + 1;
    for (const Case& row : {
             Case{{}, 4, 4, 4, "DraggableSlotContainer: missing mandatory parameter (processing order)."},
             Case{{p}, 4, 4, 4, "DraggableSlotContainer: the first parameter must be a data (processing order)."},
             Case{{data}, 4, 4, 5, "DraggableSlotContainer: data size > number of slot. Should be 4 bytes."},
             Case{{data, p, p + 1},
                  4,
                  4,
                  4,
                  "DraggableSlotContainer: the number of slot defined in the xml attribute (4) is different than the "
                  "number of parameters( 3)."},
             Case{{data, p, p + 1, p + 2, p + 3},
                  4,
                  3,
                  4,
                  "DraggableSlotContainer: wrong discrete value nb for part size."},
         })
    {
        UseSlotBuilder();
        mSlotBuilder->mDataSizes[data] = row.mDataSize;
        mSlotBuilder->mSteps = row.mSteps;
        try
        {
            DraggableSlotContainer container("C", row.mSlots, mSlotBuilder, row.mIds);
            ADD_FAILURE() << "no error for " << row.mMessage;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find(row.mMessage), std::string::npos) << error.what();
        }
    }
    // One parameter only: no position parameters, and the count is not compared.
    UseSlotBuilder();
    mSlotBuilder->mDataSizes[data] = 2;
    DraggableSlotContainer single("C", 4, mSlotBuilder, {data});
    EXPECT_EQ(single.GetFirstPositionParamId(), -1);

    for (const auto& [file, text] : {std::pair<const char*, const char*>{
                                         "slots-missing-handle.xml", "[DraggableSlot] component NoSuchGrip not found"},
                                     std::pair<const char*, const char*>{"slots-missing-index.xml", "slot-index"}})
    {
        UseSlotBuilder();
        EXPECT_FALSE(Build(file)) << file;
        EXPECT_NE(mBuilder->GetBuildError().find(text), std::string::npos) << mBuilder->GetBuildError();
    }
}
} // namespace
