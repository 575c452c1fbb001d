// A patch bay built from GUI XML over parameters that record their edits in
// an edit history: cables drawn, pulled and dropped with the pointer in a
// window, the jacks' menus, the description errors, and the tubes' pixels.

#include "CablesTestSupport.h"

#include "widgets/cables/CableInput.h"
#include "widgets/cables/CableManager.h"
#include "widgets/cables/CableOutput.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace patchbaytest
{
using namespace cablestest;
using lib::CableManager;

const std::vector<std::string> kValues{"None", "Osc 1", "Osc 2", "LFO"};

/** Value index k of a four-value parameter, normalised. */
float Index(int k)
{
    return static_cast<float>(k) / 3.0f;
}

class PatchBayTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        for (unsigned n = 0; n < 3; ++n)
            mBuilder->mValueNames[Param(n)] = kValues;
    }

    CableManager& BuildBay()
    {
        EXPECT_TRUE(Build("patchbay.xml")) << mBuilder->GetBuildError();
        return BuiltAs<CableManager>("Bay");
    }

    juce::Point<float> Centre(const std::string& jack)
    {
        auto* component = mBuilder->FindComponent(jack);
        return mRoot->getLocalPoint(component, component->getLocalBounds().getCentre()).toFloat();
    }

    /** A left-button drag from one jack's centre to another's, in steps. */
    void Drag(juce::ComponentPeer& peer, const std::string& from, const std::string& to)
    {
        const juce::Point<float> a = Centre(from);
        const juce::Point<float> b = Centre(to);
        mTime += 1000;
        Pointer(peer, a, true);
        for (int step = 1; step <= 4; ++step)
            Pointer(peer, a + (b - a) * (static_cast<float>(step) / 4.0f), true);
        Pointer(peer, b, false);
    }

    /** A right click on a jack. */
    void RightClick(juce::ComponentPeer& peer, const std::string& jack)
    {
        const juce::Point<float> at = Centre(jack);
        for (const bool down : {true, false})
        {
            mTime += 400;
            peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                  down ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys(),
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  mTime);
        }
    }

    /** The texts and ids of a menu's entries, submenus entered in place. */
    static void Entries(const juce::PopupMenu& menu, std::vector<std::pair<std::string, int>>& out)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.subMenu != nullptr)
            {
                out.emplace_back("[" + item.text.toStdString() + "]", item.isEnabled ? 1 : 0);
                Entries(*item.subMenu, out);
            }
            else if (!item.isSeparator && !item.isSectionHeader)
                out.emplace_back(item.text.toStdString() + (item.isTicked ? " *" : ""), item.itemID);
        }
    }
};

TEST_F(PatchBayTest, ADragFromAFreeInputToAnOutputIsOneUndoStep)
{
    CableManager& bay = BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    std::vector<int> heights;
    ui::SignalInfo signal;
    ASSERT_TRUE(bay.GetSignal("ComponentDraggedY", signal));
    boost::any_cast<ui::SignalOf<void(int)>*>(signal.mObject)->connect([&heights](int y) { heights.push_back(y); });
    Drag(peer, "Bay In 1", "Bay Out 3");
    // Every drag event tells the pointer's height in the bay: from 50 to 170 in four moves.
    EXPECT_EQ(heights, (std::vector<int>{80, 110, 140, 170}));
    // The none index at the start, the output's index at the drop.
    EXPECT_EQ(Written(Param(0)), (std::vector<float>{0.0f, Index(2)}));
    EXPECT_EQ(mHistory.mJournal, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(mHistory.GetTransactionCount(), 1u);
    EXPECT_EQ(bay.GetDragState(), lib::CableDragState::None);
    EXPECT_FALSE(bay.GetDragCable().GetView().isVisible());
    HostSets(Param(0), Index(2));
    EXPECT_TRUE(bay.GetCable(0)->GetView().isVisible());
    ASSERT_TRUE(mHistory.Undo());
    EXPECT_EQ(mValues[Param(0)], 0.0f);
    EXPECT_FALSE(bay.GetCable(0)->GetView().isVisible());
}

TEST_F(PatchBayTest, APulledCableMovesToAnotherInputInOneStep)
{
    mValues[Param(0)] = Index(1);
    CableManager& bay = BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    Drag(peer, "Bay In 1", "Bay In 2");
    EXPECT_EQ(bay.GetGrabbedValue(), 1);
    EXPECT_EQ(Written(Param(0)), (std::vector<float>{0.0f}));
    EXPECT_EQ(Written(Param(1)), (std::vector<float>{Index(1)}));
    EXPECT_EQ(mHistory.GetTransactionCount(), 1u);
    ASSERT_TRUE(mHistory.Undo());
    EXPECT_EQ(mValues[Param(0)], Index(1));
    EXPECT_EQ(mValues[Param(1)], 0.0f);
}

TEST_F(PatchBayTest, APulledCableDroppedOnNothingLeavesTheInputFree)
{
    mValues[Param(1)] = Index(3);
    CableManager& bay = BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> from = Centre("Bay In 2");
    mTime += 1000;
    Pointer(peer, from, true);
    Pointer(peer, {200.0f, 150.0f}, true);
    EXPECT_EQ(bay.GetDragState(), lib::CableDragState::FromPluggedInput);
    EXPECT_TRUE(bay.GetDragCable().GetView().isVisible());
    Pointer(peer, {200.0f, 150.0f}, false);
    EXPECT_EQ(Written(Param(1)), (std::vector<float>{0.0f}));
    EXPECT_EQ(mValues[Param(1)], 0.0f);
    EXPECT_FALSE(bay.GetDragCable().GetView().isVisible());
}

TEST_F(PatchBayTest, ADragFromAnOutputWritesOnceAndOpensNoTransaction)
{
    BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    Drag(peer, "Bay Out 4", "Bay In 3");
    EXPECT_EQ(Written(Param(2)), (std::vector<float>{Index(3)}));
    EXPECT_TRUE(Written(Param(0)).empty());
    EXPECT_TRUE(mHistory.mJournal.empty());
    EXPECT_EQ(mHistory.GetTransactionCount(), 1u);
}

TEST_F(PatchBayTest, ARightButtonDragMovesNoCable)
{
    CableManager& bay = BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    bay.SetMenuRunner([](const juce::PopupMenu&, juce::Component&) { return 0; });
    const juce::Point<float> from = Centre("Bay In 1");
    for (const juce::Point<float> at : {from, from + juce::Point<float>(60.0f, 0.0f)})
    {
        mTime += 20;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                              juce::ModifierKeys::rightButtonModifier, juce::MouseInputSource::defaultPressure,
                              juce::MouseInputSource::defaultOrientation, mTime);
    }
    mTime += 20;
    peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, from, juce::ModifierKeys(),
                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, mTime);
    EXPECT_EQ(bay.GetDragState(), lib::CableDragState::None);
    EXPECT_TRUE(Written(Param(0)).empty());
}

TEST_F(PatchBayTest, TheInputMenusOfferWhatTheJacksAllow)
{
    mValues[Param(0)] = Index(2);
    CableManager& bay = BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    std::vector<std::pair<std::string, int>> shown;
    int answer = 0;
    bay.SetMenuRunner([&shown, &answer](const juce::PopupMenu& menu, juce::Component&) {
        shown.clear();
        Entries(menu, shown);
        return answer;
    });
    using Entry = std::pair<std::string, int>;
    // Plugged to "Osc 2": the value is ticked, the connection can be removed.
    RightClick(peer, "Bay In 1");
    EXPECT_EQ(shown, (std::vector<Entry>{
                         {"[Sources]", 1}, {"Osc 1", 11}, {"Osc 2 *", 12}, {"LFO", 13}, {"Remove Connection", 2}}));
    // Free, with a default connection (the style's "bypass-index"): it can be bypassed.
    answer = CableManager::kBypassItem;
    RightClick(peer, "Bay In 3");
    EXPECT_NE(std::find(shown.begin(), shown.end(), Entry{"Bypass Default Connection", 1}), shown.end());
    EXPECT_EQ(Written(Param(2)), (std::vector<float>{Index(3)}));
    // Free, without a default: neither fixed entry.
    answer = 0;
    RightClick(peer, "Bay In 2");
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const Entry& e) { return e.first.find("Connection") != std::string::npos; }),
              0);
    // Choosing a source writes its index; removing writes the jack's none value.
    answer = 13;
    RightClick(peer, "Bay In 2");
    answer = CableManager::kRemoveItem;
    RightClick(peer, "Bay In 1");
    EXPECT_EQ(Written(Param(1)), (std::vector<float>{Index(3)}));
    EXPECT_EQ(Written(Param(0)), (std::vector<float>{0.0f}));
}

TEST_F(PatchBayTest, AnInputWithoutANoneValueOffersRemovalAtEveryIndex)
{
    CableManager& bay = BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    std::vector<std::pair<std::string, int>> shown;
    bay.SetMenuRunner([&shown](const juce::PopupMenu& menu, juce::Component&) {
        shown.clear();
        Entries(menu, shown);
        return CableManager::kRemoveItem;
    });
    // "Bay In 3" has no "none-index": -1 is written as the first value.
    RightClick(peer, "Bay In 3");
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::pair<std::string, int>{"Remove Connection", 2}), shown.end());
    EXPECT_EQ(Written(Param(2)), (std::vector<float>{0.0f}));
}

TEST_F(PatchBayTest, TheOutputMenuConnectsAndRemovesItsInputs)
{
    mValues[Param(0)] = Index(1);
    mValues[Param(2)] = Index(1);
    CableManager& bay = BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    std::vector<std::pair<std::string, int>> shown;
    int answer = CableManager::kRemoveItem;
    bay.SetMenuRunner([&shown, &answer](const juce::PopupMenu& menu, juce::Component&) {
        shown.clear();
        Entries(menu, shown);
        return answer;
    });
    RightClick(peer, "Bay Out 2");
    using Entry = std::pair<std::string, int>;
    EXPECT_EQ(shown, (std::vector<Entry>{
                         {"[Inputs]", 1}, {"p102", 12}, {"p100", 10}, {"p101", 11}, {"Remove Connections", 2}}));
    EXPECT_EQ(Written(Param(0)), (std::vector<float>{0.0f}));
    EXPECT_EQ(Written(Param(2)), (std::vector<float>{0.0f}));
    answer = 11;
    RightClick(peer, "Bay Out 4");
    EXPECT_EQ(Written(Param(1)), (std::vector<float>{Index(3)}));
}

TEST_F(PatchBayTest, TheSlotsEnableAndDisableTheSubMenus)
{
    CableManager& bay = BuildBay();
    ui::SignalInfo slot;
    using Flag = ui::SlotFunction<void(int, int)>;
    ASSERT_TRUE(bay.GetSlot("SetOutputMenuItemEnabled", slot));
    // An output submenu without "title" is left out: one group of three items.
    ASSERT_EQ(bay.GetOutputSubMenus().size(), 1u);
    boost::any_cast<Flag>(slot.mObject)(1, 0);
    boost::any_cast<Flag>(slot.mObject)(3, 0); // one past the last item: nothing
    boost::any_cast<Flag>(slot.mObject)(-1, 0);
    const auto& items = bay.GetOutputSubMenus()[0].mItems;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ((std::vector<bool>{items[0].mEnabled, items[1].mEnabled, items[2].mEnabled}),
              (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(bay.GetSlot("SetInputSubMenuEnabled", slot));
    boost::any_cast<Flag>(slot.mObject)(1, 0); // one past the last: nothing
    boost::any_cast<Flag>(slot.mObject)(0, 0);
    EXPECT_FALSE(bay.GetInputSubMenus()[0].mEnabled);
}

TEST_F(PatchBayTest, HidingAnOutputDisconnectsItsInputs)
{
    mValues[Param(0)] = Index(3);
    mValues[Param(1)] = Index(3);
    mValues[Param(2)] = Index(1);
    BuildBay();
    ShowInWindow();
    mBuilder->FindComponent("Bay Out 4")->setVisible(false);
    EXPECT_EQ(Written(Param(0)), (std::vector<float>{0.0f}));
    EXPECT_EQ(Written(Param(1)), (std::vector<float>{0.0f}));
    EXPECT_TRUE(Written(Param(2)).empty());
}

TEST_F(PatchBayTest, HidingAJackWhileTheModelAppliesAChangeWritesNothing)
{
    mValues[Param(0)] = Index(3);
    BuildBay();
    ShowInWindow();
    for (FakeController* controller : mBuilder->mMade)
        if (controller->mId == Param(0))
            static_cast<HistoryController*>(controller)->mChanging = true;
    mBuilder->FindComponent("Bay Out 4")->setVisible(false);
    mBuilder->FindComponent("Bay In 1")->setVisible(false);
    EXPECT_TRUE(Written(Param(0)).empty());
}

TEST_F(PatchBayTest, HidingAnInputFreesIt)
{
    mValues[Param(1)] = Index(2);
    BuildBay();
    ShowInWindow();
    mBuilder->FindComponent("Bay In 2")->setVisible(false);
    EXPECT_EQ(Written(Param(1)), (std::vector<float>{0.0f}));
}

TEST_F(PatchBayTest, AValueWithoutAnOutputJackIsLoggedAndShowsNoCable)
{
    mBuilder->mValueNames[Param(0)] = {"None", "Osc 1", "Osc 2", "LFO", "Noise"};
    mValues[Param(0)] = 1.0f; // "Noise", which has no jack
    CableManager& bay = BuildBay();
    EXPECT_EQ(mLines.LinesWith("no cable output for the value Noise").size(), 1u);
    EXPECT_FALSE(bay.GetCable(0)->GetView().isVisible());
}

TEST_F(PatchBayTest, ADescriptionTheBayCannotUseIsRefused)
{
    struct Row
    {
        const char* mFile;
        const char* mText;
    };
    for (const Row& row :
         {Row{"bay-inputs-mismatch.xml", "Cable Manager - The number of cable inputs does not match the number of "
                                         "parameters"},
          Row{"bay-shared-param.xml", "Cable Manager - Cable input Bay In 2 shares its parameter with Bay In 1"},
          Row{"bay-output-past-count.xml", "Target : LFO, for cable ouput: Bay Out 2 is at position 3, not below "
                                           "nb-outputs 2"},
          Row{"bay-bad-order.xml", "display-order 0_5 attribute on component Bay out of order for indexParam 5"}})
    {
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<HistoryBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls, mHistory, mValues);
        for (unsigned n = 0; n < 3; ++n)
            mBuilder->mValueNames[Param(n)] = kValues;
        EXPECT_FALSE(Build(row.mFile)) << row.mFile;
        EXPECT_NE(mBuilder->GetBuildError().find(row.mText), std::string::npos)
            << row.mFile << ": " << mBuilder->GetBuildError();
    }
}

/** A pixel of the root's snapshot. */
juce::Colour PixelAt(const juce::Image& image, juce::Point<int> at)
{
    return image.getPixelAt(at.x, at.y);
}

TEST_F(PatchBayTest, ACableIsDrawnAsAShadedTubeBetweenItsJacks)
{
    mValues[Param(0)] = Index(1);
    CableManager& bay = BuildBay();
    ShowInWindow();
    const lib::CableStyle& view = bay.GetCable(0)->GetView();
    ASSERT_TRUE(bay.GetCable(0)->GetView().isVisible());
    EXPECT_EQ(bay.GetCable(0)->GetView().GetThickness(), 20);
    const juce::Image image =
        mRoot->createComponentSnapshot(mRoot->getLocalBounds(), true, 1.0f).convertedToFormat(juce::Image::ARGB);
    juce::PNGImageFormat png;
    // Kept in the test's scratch folder, to look at.
    const char* scratch = std::getenv("ORVELLA_TEST_TMP");
    juce::File out =
        (scratch != nullptr ? juce::File(scratch) : juce::File::getSpecialLocation(juce::File::tempDirectory))
            .getChildFile("cables-patchbay.png");
    out.getParentDirectory().createDirectory();
    out.deleteFile();
    if (auto stream = out.createOutputStream())
        png.writeImageToStream(image, *stream);
    // Along the cable the core is lighter than the edge, both in the output's red.
    const juce::Colour base(0xffe02020);
    int tubes = 0;
    for (std::size_t k = 5; k + 5 < view.GetDrawnPoints().size(); k += 3)
    {
        const juce::Point<int> at = view.GetDrawnPoints()[k];
        const juce::Colour core = PixelAt(image, at);
        const juce::Colour edge = PixelAt(image, at.translated(0, 4));
        const juce::Colour outside = PixelAt(image, at.translated(0, 12));
        EXPECT_GT(core.getRed(), core.getBlue() + 60) << k;
        EXPECT_GT(core.getBrightness(), edge.getBrightness()) << k;
        EXPECT_NEAR(core.getHue(), base.getHue(), 0.03f) << k;
        EXPECT_LT(outside.getRed(), 40) << k;
        ++tubes;
    }
    EXPECT_GT(tubes, 5);
}
// Last of the file: the pointer's button stays down in the toolkit's record.
TEST_F(PatchBayTest, ABayClosedDuringADragLeavesNoTransactionOpen)
{
    BuildBay();
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> from = Centre("Bay In 1");
    mTime += 1000;
    Pointer(peer, from, true);
    Pointer(peer, from.translated(40.0f, 10.0f), true);
    EXPECT_EQ(mHistory.mJournal, (std::vector<std::string>{"begin"}));
    mBuilder.reset();
    mRoot.reset();
    EXPECT_EQ(mHistory.mJournal, (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(mHistory.IsTransactionOpen());
}
} // namespace patchbaytest
