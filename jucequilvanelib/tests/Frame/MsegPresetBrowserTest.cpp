// The Mseg preset browser on a local preset manager of ten factory presets in
// a scratch folder: the scroll buttons move the visible window of preset
// buttons (clicked through a window on a virtual X server), a preset button
// loads its preset into the slot that the parameter selects as one undo step,
// a failed load shows the manager's error, and a browser that does not fit its
// manager stops the build.

#include "LocalPresetFixture.h"

#include "BareXServer.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "localpresets/MsegPresetBrowser.h"

#include <boost/any.hpp>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace framemoretest;
using Quilvane::JuceQuilvaneLib::IUndoSystem;
using Quilvane::JuceQuilvaneLib::MsegPresetBrowser;

/** An undo system that records the transactions it is asked to begin (they
    nest, as the plug-in's do) and keeps the changes. */
class RecordingUndo : public IUndoSystem
{
public:
    void AddChange(std::function<bool()> redo, std::function<bool()> undo, const std::string&) override
    {
        mRedo.push_back(std::move(redo));
        mUndo.push_back(std::move(undo));
    }
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    std::int32_t GetCurrentTransactionNumber() const override { return 0; }
    std::size_t GetTransactionCount() const override { return mNames.size(); }
    std::string GetTransactionName(std::int32_t) const override { return {}; }
    bool Undo() override { return !mUndo.empty() && mUndo.back()(); }
    bool CanUndo() const override { return !mUndo.empty(); }
    bool Redo() override { return !mRedo.empty() && mRedo.back()(); }
    bool CanRedo() const override { return !mRedo.empty(); }
    bool IsBusy() const override { return false; }
    void Clear() override {}
    void SetCurrentTransactionNumber(std::int32_t) override {}
    void BeginTransaction(const std::string& name, bool) override
    {
        mNames.push_back(name);
        ++mDepth;
    }
    void EndTransaction(bool) override
    {
        --mDepth;
        ++mEnded;
    }
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void RestartGroupingTime() override {}
    bool IsTransactionOpen() const override { return mDepth > 0; }
    bool HasFreshTransactionName() const override { return false; }
    bool WouldStartNewTransaction() const override { return mDepth == 0; }
    void SetTransactionUndoOrder(bool) override {}

    std::vector<std::string> mNames;
    std::vector<std::function<bool()>> mRedo;
    std::vector<std::function<bool()>> mUndo;
    int mDepth = 0;
    int mEnded = 0;
};

class UndoPresets : public FakePresetManager
{
public:
    IUndoSystem* GetUndoSystem() override { return &mUndo; }
    RecordingUndo mUndo;
};

constexpr unsigned kSlotParam = kFirstNumbered + 7;

class MsegPresetBrowserTest : public LocalPresetFixture
{
protected:
    MsegPresetBrowserTest() : LocalPresetFixture("mseg-presets")
    {
        UseSlotBuilder(&mUndoPresets);
        for (int i = 0; i < 10; ++i)
            WritePreset("Factory", "P0" + std::to_string(i), "0." + std::to_string(i));
    }

    /** Builds the browser with `buttons` preset buttons, 4 places and the attributes. */
    bool BuildBrowser(int buttons, const std::string& attributes, bool withScrollButtons = true, bool linked = true)
    {
        std::string xml =
            "<msegpresetbrowser title=\"Mseg\" x=\"0\" y=\"0\" w=\"400\" h=\"40\" param=\"Param7\" " + attributes + ">";
        if (withScrollButtons)
            xml += "<button title=\"Mseg_ScrollLeft\" bg-color=\"FF204080\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>"
                   "<button title=\"Mseg_ScrollRight\" bg-color=\"FF204080\" x=\"380\" y=\"0\" w=\"20\" h=\"20\"/>";
        for (int n = 1; n <= 4; ++n)
            xml += "<smartcomponent title=\"Mseg_Slot" + std::to_string(n) + "\" x=\"" + std::to_string(n * 40) +
                   "\" y=\"0\" w=\"30\" h=\"20\"/>";
        for (int n = 1; n <= buttons; ++n)
            xml += "<button title=\"Mseg_Preset" + std::to_string(n) +
                   "\" bg-color=\"FF204080\" x=\"0\" y=\"20\" w=\"10\" h=\"10\"/>";
        xml += "</msegpresetbrowser>";
        const bool built = BuildWithManager(xml, linked ? "Mseg" : "");
        if (built)
        {
            ui::SignalInfo info;
            EXPECT_TRUE(BuiltAs<MsegPresetBrowser>("Mseg").GetSignal("PresetLoaded", info));
            mConnection = boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([this] { ++mLoaded; });
        }
        return built;
    }

    void ClickOn(juce::ComponentPeer& peer, const std::string& name)
    {
        auto& component = BuiltAs<ui::SmartComponent>(name);
        const juce::Point<float> centre =
            mRoot->getLocalArea(&component, component.getLocalBounds()).getCentre().toFloat();
        auto* hit = mRoot->getComponentAt(centre.roundToInt());
        EXPECT_EQ(hit, &component) << (hit != nullptr ? hit->getName() : juce::String("none"));
        Pointer(peer, centre, false);
        Pointer(peer, centre, true);
        Pointer(peer, centre, false);
    }

    /** The numbers (from 1) of the visible preset buttons. */
    std::vector<int> Visible()
    {
        std::vector<int> shown;
        const auto& buttons = BuiltAs<MsegPresetBrowser>("Mseg").GetPresetButtons();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isVisible())
                shown.push_back(static_cast<int>(i) + 1);
        return shown;
    }

    UndoPresets mUndoPresets;
    int mLoaded = 0;
    boost::signals2::scoped_connection mConnection;
};

TEST_F(MsegPresetBrowserTest, TheScrollButtonsMoveTheVisibleButtonsByTheStep)
{
    ASSERT_TRUE(BuildBrowser(10, "scroll-step=\"3\"")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    auto& browser = BuiltAs<MsegPresetBrowser>("Mseg");
    auto& left = BuiltAs<ui::SmartComponent>("Mseg_ScrollLeft");
    auto& right = BuiltAs<ui::SmartComponent>("Mseg_ScrollRight");
    EXPECT_EQ(Visible(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(left.isEnabled());
    EXPECT_TRUE(right.isEnabled());
    // Each shown button takes the bounds of its place.
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("Mseg_Preset2").getBounds(),
              BuiltAs<ui::SmartComponent>("Mseg_Slot2").getBounds());

    for (const std::uint64_t expected : {3u, 6u, 6u})
    {
        ClickOn(peer, "Mseg_ScrollRight");
        EXPECT_EQ(browser.GetFirstVisible(), expected);
    }
    EXPECT_EQ(Visible(), (std::vector<int>{7, 8, 9, 10}));
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("Mseg_Preset7").getBounds(),
              BuiltAs<ui::SmartComponent>("Mseg_Slot1").getBounds());
    EXPECT_FALSE(right.isEnabled());
    EXPECT_TRUE(left.isEnabled());
    for (const std::uint64_t expected : {3u, 0u})
    {
        ClickOn(peer, "Mseg_ScrollLeft");
        EXPECT_EQ(browser.GetFirstVisible(), expected);
    }
    EXPECT_EQ(Visible(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(MsegPresetBrowserTest, AStepLargerThanTheRestStopsAtTheLastButtons)
{
    ASSERT_TRUE(BuildBrowser(10, "scroll-step=\"5\"")) << mBuilder->GetBuildError();
    auto& browser = BuiltAs<MsegPresetBrowser>("Mseg");
    auto& right = BuiltAs<ui::SmartComponent>("Mseg_ScrollRight");
    browser.OnClick(&right);
    EXPECT_EQ(browser.GetFirstVisible(), 5u);
    browser.OnClick(&right);
    EXPECT_EQ(browser.GetFirstVisible(), 6u);
}

TEST_F(MsegPresetBrowserTest, APresetButtonLoadsItsPresetIntoTheSelectedSlotAsOneUndoStep)
{
    ASSERT_TRUE(BuildBrowser(10, "index-at-zero=\"true\"")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    // Step 1 of 4 with "index-at-zero": slot 1, the block of "Pan".
    mSlotBuilder->Controller(kSlotParam)->Change(0.25f);
    ASSERT_EQ(BuiltAs<MsegPresetBrowser>("Mseg").GetTargetSlot(), 1);
    ClickOn(peer, "Mseg_Preset3");
    EXPECT_NEAR(mSlotBuilder->Controller(kPan)->mValue, 0.2f, 1e-6);
    EXPECT_EQ(mLoaded, 1);
    // The browser's step is the outer one; the manager's load nests in it.
    ASSERT_FALSE(mUndoPresets.mUndo.mNames.empty());
    EXPECT_EQ(mUndoPresets.mUndo.mNames.front(), "MSEG Envelope : Preset Load");
    EXPECT_EQ(mUndoPresets.mUndo.mDepth, 0);
    EXPECT_EQ(mUndoPresets.mUndo.mRedo.size(), 1u);
    // Undo and redo of the step tell the listeners again.
    ASSERT_TRUE(mUndoPresets.mUndo.Undo());
    ASSERT_TRUE(mUndoPresets.mUndo.Redo());
    EXPECT_EQ(mLoaded, 3);

    // Inside a transaction that is already open, the browser opens none of its own.
    mUndoPresets.mUndo.BeginTransaction("Larger edit", true);
    BuiltAs<MsegPresetBrowser>("Mseg").OnClick(&BuiltAs<ui::SmartComponent>("Mseg_Preset4"));
    const auto& names = mUndoPresets.mUndo.mNames;
    EXPECT_EQ(std::count(names.begin(), names.end(), "MSEG Envelope : Preset Load"), 1);
    EXPECT_EQ(mUndoPresets.mUndo.mDepth, 1);
    EXPECT_EQ(mUndoPresets.mUndo.mRedo.size(), 1u);
    EXPECT_EQ(mLoaded, 4);
}

TEST_F(MsegPresetBrowserTest, AFailedLoadShowsTheManagersErrorAndStillEndsTheUndoStep)
{
    // Without "index-at-zero", step 0 selects no slot.
    ASSERT_TRUE(BuildBrowser(10, "")) << mBuilder->GetBuildError();
    mSlotBuilder->Controller(kSlotParam)->Change(0.0f);
    ASSERT_EQ(BuiltAs<MsegPresetBrowser>("Mseg").GetTargetSlot(), -1);
    BuiltAs<MsegPresetBrowser>("Mseg").OnClick(&BuiltAs<ui::SmartComponent>("Mseg_Preset1"));
    EXPECT_EQ(mLoaded, 0);
    EXPECT_EQ(mUndoPresets.mUndo.mNames, std::vector<std::string>{"MSEG Envelope : Preset Load"});
    EXPECT_EQ(mUndoPresets.mUndo.mDepth, 0);
    auto& popup = BuiltAs<ui::SmartComponent>("MessagePopup");
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("MessagePopup Message").GetText(), "Could not load/save parameters.");
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("MessagePopup Title").GetText(), "Error");
}

TEST_F(MsegPresetBrowserTest, ABrowserThatDoesNotFitItsManagerStopsTheBuild)
{
    struct Case
    {
        int mButtons;
        const char* mAttributes;
        bool mScrollButtons;
        bool mLinked;
        const char* mMessage;
    };
    for (const Case& row : {Case{9, "", true, true, "Mseg Preset Browser : Number of buttons and presets don't match."},
                            Case{10, "", true, false, "Mseg Preset Browser : no manager linked."},
                            Case{10, "", false, true, "Mseg Preset Browser : No left scroll button defined"},
                            Case{10, "index-at-zero=\"yes\"", true, true, "index-at-zero"}})
    {
        UseSlotBuilder(&mUndoPresets);
        EXPECT_FALSE(BuildBrowser(row.mButtons, row.mAttributes, row.mScrollButtons, row.mLinked)) << row.mMessage;
        EXPECT_NE(mBuilder->GetBuildError().find(row.mMessage), std::string::npos) << mBuilder->GetBuildError();
    }
}
} // namespace
