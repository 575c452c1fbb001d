// A pedalboard and a row of stomp slots built from GUI XML over parameters
// that keep their values: the cables of the active chain, the exclusive
// effects, the stomps' swap, the filling at the end of a preset load, and
// the descriptions they refuse.

#include "CablesTestSupport.h"

#include "widgets/buttons/Button.h"
#include "widgets/cables/EffectPedals.h"
#include "widgets/cables/Stomps.h"

#include <string>
#include <vector>

namespace pedalstest
{
using namespace cablestest;

const std::vector<std::string> kFour{"0", "1", "2", "3"};

class PedalsTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        for (unsigned n : {30u, 31u, 32u, 33u, 40u, 41u, 42u})
            mBuilder->mValueNames[Param(n)] = kFour;
        mBuilder->mValueNames[Param(30)] = {"Direct", "Amp"};
    }

    lib::EffectPedals& Board(float route, int pedal, int slot1, int slot2)
    {
        mValues[Param(30)] = route;
        mValues[Param(31)] = static_cast<float>(pedal) / 3.0f;
        mValues[Param(32)] = static_cast<float>(slot1) / 3.0f;
        mValues[Param(33)] = static_cast<float>(slot2) / 3.0f;
        EXPECT_TRUE(Build("pedals.xml")) << mBuilder->GetBuildError();
        auto& board = BuiltAs<lib::EffectPedals>("Board");
        board.UpdateViewFromModel(-1);
        return board;
    }

    bool Shows(const std::string& name) { return BuiltAs<ui::SmartComponent>(name).isVisible(); }

    /** The value index of a four-value parameter. */
    int IndexOf(unsigned n) { return static_cast<int>(mValues[Param(n)] * 4.0f > 3.0f ? 3 : mValues[Param(n)] * 4.0f); }
};

TEST_F(PedalsTest, TheChainShowsThePedalTheEffectsAndTheirCables)
{
    auto& board = Board(1.0f, 2, 0, 3);
    EXPECT_TRUE(Shows("Pedal Wah"));
    EXPECT_FALSE(Shows("Pedal Fuzz"));
    EXPECT_TRUE(Shows("Effect None"));
    EXPECT_TRUE(Shows("Effect Reverb"));
    EXPECT_FALSE(Shows("Effect Delay"));
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("Effect None").getX(), 110);   // slot 1
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("Effect Reverb").getX(), 210); // slot 2
    EXPECT_EQ(board.GetActivePositions(), (std::vector<int>{0, 2}));
    EXPECT_EQ(board.ShownCables(), (std::vector<std::string>{"In Cable 0", "Out Cable 2", "Link Cable 0 to 2"}));
}

TEST_F(PedalsTest, TheDirectRouteEndsInTheDirectCable)
{
    auto& board = Board(0.0f, 2, 0, 3);
    EXPECT_EQ(board.ShownCables(), (std::vector<std::string>{"In Cable 0", "Link Cable 0 to 2", "Direct Out Cable 2"}));
}

TEST_F(PedalsTest, AnEmptyChainShowsTheNoStompCableOfItsRoute)
{
    EXPECT_EQ(Board(1.0f, 0, 0, 0).ShownCables(), (std::vector<std::string>{"No Stomp Cable"}));
    mBuilder.reset();
    mRoot = std::make_unique<ui::SmartComponent>("root");
    mRoot->setSize(400, 300);
    mBuilder = std::make_unique<HistoryBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls, mHistory, mValues);
    SetUp();
    EXPECT_EQ(Board(0.0f, 0, 0, 0).ShownCables(), (std::vector<std::string>{"No Stomp Direct Cable"}));
}

/** The cables as a musician sees them: the board drawn in a window, read back
    pixel by pixel. The fixture's cable images are plain colours (in: red, link:
    yellow, out: green, direct out: blue, no stomp: grey) and the places below
    follow from the board's geometry: slots 100 wide on a 400 board, the first
    pedal at (20, 80) and 60 wide. */
TEST_F(PedalsTest, TheActiveChainsCablesAreDrawnWhereTheyJoinItsPedals)
{
    const juce::Colour red(0xffc80000), yellow(0xffc8c800), green(0xff00c800), blue(0xff0000c8), grey(0xff646464);
    struct Spot
    {
        int mX, mY;
        juce::Colour mColour;
        bool mShown;
    };
    struct Case
    {
        const char* mWhat;
        float mRoute;
        int mPedal, mSlot1, mSlot2;
        std::vector<Spot> mSpots;
    };
    const std::vector<Case> cases{
        // In at position 0, the long link over the empty slot 1, out of position 2.
        {"pedal and slot 2",
         1.0f,
         2,
         0,
         3,
         {{5, 92, red, true},
          {35, 56, yellow, true},
          {65, 56, yellow, true},
          {35, 37, green, true},
          {105, 92, red, false},
          {35, 37, blue, false}}},
        // The short link ends at position 1: nothing yellow past its 20 pixels.
        {"pedal and slot 1",
         1.0f,
         1,
         2,
         0,
         {{5, 92, red, true}, {35, 56, yellow, true}, {65, 56, yellow, false}, {35, 37, green, true}}},
        // The chain starts at slot 1: its input and link move one slot right.
        {"slots 1 and 2",
         1.0f,
         0,
         2,
         3,
         {{105, 92, red, true}, {5, 92, red, false}, {135, 56, yellow, true}, {35, 56, yellow, false}}},
        {"direct route", 0.0f, 2, 0, 3, {{5, 92, red, true}, {35, 37, blue, true}, {35, 37, green, false}}},
        {"empty chain", 1.0f, 0, 0, 0, {{365, 50, grey, true}, {5, 92, red, false}, {35, 56, yellow, false}}},
    };
    for (const Case& row : cases)
    {
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<HistoryBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls, mHistory, mValues);
        SetUp();
        Board(row.mRoute, row.mPedal, row.mSlot1, row.mSlot2);
        ShowInWindow();
        const juce::Image image =
            mRoot->createComponentSnapshot(mRoot->getLocalBounds(), true, 1.0f).convertedToFormat(juce::Image::ARGB);
        for (const Spot& spot : row.mSpots)
        {
            const juce::Colour seen = image.getPixelAt(spot.mX, spot.mY);
            EXPECT_EQ(seen == spot.mColour, spot.mShown)
                << row.mWhat << " at (" << spot.mX << ", " << spot.mY << "): " << seen.toDisplayString(true);
        }
    }
}

TEST_F(PedalsTest, ACableWithoutItsImageIsLoggedAndLeftOut)
{
    mValues[Param(30)] = 1.0f;
    mValues[Param(31)] = 2.0f / 3.0f;
    mValues[Param(33)] = 1.0f;
    ASSERT_TRUE(Build("pedals-short-link.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(mLines.LinesWith("There is no background image for the link cable pedal-cables/short-link2.png").size(),
              1u);
    auto& board = BuiltAs<lib::EffectPedals>("Board");
    board.UpdateViewFromModel(-1);
    EXPECT_EQ(board.ShownCables(), (std::vector<std::string>{"In Cable 0", "Out Cable 2"}));
}

TEST_F(PedalsTest, AnEffectChosenInOneSlotLeavesTheOther)
{
    Board(1.0f, 1, 1, 3);
    HostSets(Param(32), 1.0f); // effect 3 in slot 1
    EXPECT_EQ(Written(Param(33)), (std::vector<float>{0.0f}));
    EXPECT_TRUE(Written(Param(32)).empty());
}

TEST_F(PedalsTest, AStompCableRecordsTheSlotsItJoins)
{
    ASSERT_TRUE(Build("stomp-cables.xml")) << mBuilder->GetBuildError();
    auto& cable = BuiltAs<lib::StompCable>("Cable 1 3");
    EXPECT_EQ(cable.mFromSlot, 1);
    EXPECT_EQ(cable.mToSlot, 3);
    mBuilder.reset();
    mRoot = std::make_unique<ui::SmartComponent>("root");
    mBuilder = std::make_unique<HistoryBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls, mHistory, mValues);
    EXPECT_FALSE(Build("stomp-cable-no-end.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Attribute (to-slot) required not defined"), std::string::npos)
        << mBuilder->GetBuildError();
}

class StompsTest : public PedalsTest
{
protected:
    lib::Stomps& Row(int a, int b, int c)
    {
        mValues[Param(40)] = static_cast<float>(a) / 3.0f;
        mValues[Param(41)] = static_cast<float>(b) / 3.0f;
        mValues[Param(42)] = static_cast<float>(c) / 3.0f;
        EXPECT_TRUE(Build("stomps.xml")) << mBuilder->GetBuildError();
        ShowInWindow();
        return BuiltAs<lib::Stomps>("Stomps");
    }
};

TEST_F(StompsTest, ChoosingAHeldEffectSwapsTheSlots)
{
    Row(1, 2, 3);
    EXPECT_TRUE(Shows("Effect 1 Slot1"));
    EXPECT_TRUE(Shows("Effect 3 Slot3"));
    HostSets(Param(40), 1.0f); // effect 3 in slot 1
    EXPECT_EQ(Written(Param(42)), (std::vector<float>{1.0f / 3.0f}));
    EXPECT_EQ((std::vector<int>{IndexOf(40), IndexOf(41), IndexOf(42)}), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(Shows("Effect 3 Slot1"));
    EXPECT_FALSE(Shows("Effect 1 Slot1"));
    EXPECT_TRUE(Shows("Effect 1 Slot3"));
    // The empty choice swaps nothing.
    HostSets(Param(41), 0.0f);
    EXPECT_TRUE(Written(Param(40)).empty());
    EXPECT_EQ(Written(Param(42)).size(), 1u);
}

TEST_F(StompsTest, TheEndOfALoadFillsTheEmptySlotsAndResetsTheirEffects)
{
    auto& stomps = Row(0, 2, 0);
    HostSets(Param(43), 1.0f);
    EXPECT_TRUE(stomps.IsLoading());
    HostSets(Param(44), 1.0f);
    EXPECT_FALSE(stomps.IsLoading());
    EXPECT_EQ((std::vector<int>{IndexOf(40), IndexOf(41), IndexOf(42)}), (std::vector<int>{1, 2, 3}));
    // The controls of the effects put into the slots are reset, no others.
    EXPECT_EQ(Written(Param(51)), (std::vector<float>{0.0f}));
    EXPECT_EQ(Written(Param(53)), (std::vector<float>{0.0f}));
    EXPECT_TRUE(Written(Param(52)).empty());
    EXPECT_TRUE(Shows("Effect 1 Slot1"));
    EXPECT_TRUE(Shows("Effect 3 Slot3"));
}

TEST_F(StompsTest, AChosenEffectPressesItsPanelsLastButtonUnlessLoading)
{
    auto& stomps = Row(1, 3, 0);
    auto& on22 = BuiltAs<lib::Button>("On 22");
    auto& on32 = BuiltAs<lib::Button>("On 32");
    HostSets(Param(41), 2.0f / 3.0f);
    EXPECT_TRUE(on22.GetToggleState());
    HostSets(Param(43), 1.0f); // a preset load starts
    ASSERT_TRUE(stomps.IsLoading());
    HostSets(Param(41), 1.0f);
    EXPECT_FALSE(on32.GetToggleState());
    EXPECT_TRUE(Shows("Effect 3 Slot2"));
}

TEST_F(StompsTest, ALayoutPassOnlyRedraws)
{
    auto& stomps = Row(1, 2, 3);
    stomps.LayoutChildren();
    EXPECT_FALSE(stomps.IsLoading());
    EXPECT_TRUE(Written(Param(40)).empty());
    EXPECT_TRUE(Shows("Effect 2 Slot2"));
}

TEST_F(StompsTest, DescriptionsTheRowsCannotUseAreRefused)
{
    struct Case
    {
        const char* mFile;
        const char* mText;
    };
    for (const Case& row : {Case{"stomps-bad-panel.xml", "the panel Effect Delay does not end with its slot's digit"},
                            Case{"stomps-few-params.xml", "nb-effects 3 but 2 parameters"}})
    {
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<HistoryBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls, mHistory, mValues);
        SetUp();
        EXPECT_FALSE(Build(row.mFile)) << row.mFile;
        EXPECT_NE(mBuilder->GetBuildError().find(row.mText), std::string::npos)
            << row.mFile << ": " << mBuilder->GetBuildError();
    }
}
} // namespace pedalstest
