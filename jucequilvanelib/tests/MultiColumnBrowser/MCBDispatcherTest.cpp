// Several column browsers in one place: the dispatcher shows one at a time,
// passes the navigation slots and keys to it, re-emits its item signals and
// closes when it asks.

#include "../GuiToolkitEnvironment.h"

#include "LogLinesCapture.h"
#include "MCBTestTemplates.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "MultiColumnBrowser/MCBDispatcher.h"
#include "Utils/SShared.h"
#include "widgets/frame/ATopLevelComponent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace MCBDispatcherTest
{
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using TreeNode = lib::MCBTreeNode;

// A browser of one folder of two leaves named after the browser.
class Browser : public lib::IMCBBrowser
{
public:
    explicit Browser(const std::string& name) : IMCBBrowser(name) {}
    void CreateDataTree() override
    {
        ++mBuilds;
        mRoot = std::make_unique<TreeNode>("", false);
        mRoot->SetDepth(-1);
        auto folder = std::make_unique<TreeNode>(getName().toStdString(), false);
        for (const char* leaf : {"one", "two"})
            folder->AddChild(std::make_unique<TreeNode>(getName().toStdString() + "-" + leaf, true));
        mRoot->AddChild(std::move(folder));
    }
    TreeNode* GetDefaultItem() override { return mRoot->GetChild(0)->GetChild(0); }
    int mBuilds = 0;
};

class Dispatcher : public ::testing::Test
{
protected:
    void Make(const char* xml, int browsers)
    {
        mXml = xml;
        mDocument.parse<0>(mXml.data());
        std::unique_ptr<ui::SmartComponent> made =
            lib::MCBDispatcher::CreateFromXML(mDocument.first_node(), "Dispatcher", mShared);
        mDispatcher.reset(dynamic_cast<lib::MCBDispatcher*>(made.release()));
        ASSERT_NE(mDispatcher, nullptr);
        if (mParent != nullptr)
            mParent->addAndMakeVisible(*mDispatcher);
        for (const char* name : {"First", "Second", "Third"})
        {
            if (static_cast<int>(mBrowsers.size()) == browsers)
                break;
            auto* browser = new Browser(name);
            mTemplates.Attach(*browser);
            browser->RefreshData();
            mDispatcher->addAndMakeVisible(browser);
            mDispatcher->AdoptChild(std::unique_ptr<juce::Component>(browser));
            mDispatcher->AddChildEntry(browser);
            mBrowsers.push_back(browser);
        }
        auto* other = new ui::SmartComponent("NotABrowser");
        mDispatcher->addAndMakeVisible(other);
        mDispatcher->AdoptChild(std::unique_ptr<juce::Component>(other));
        mDispatcher->AddChildEntry(other);
        if (mConnectFirst)
            Connect();
        mDispatcher->UpdateAfterChildrenLoading();
        if (!mConnectFirst)
            Connect();
    }

    void Connect()
    {
        ui::SignalInfo info;
        ASSERT_TRUE(mDispatcher->GetSignal("ActiveBrowserChanged", info));
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int i) { mChanges.push_back(i); });
        ASSERT_TRUE(mDispatcher->GetSignal("ItemNameChanged", info));
        boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([this](const std::string& v) {
            mNames.push_back(v);
        });
    }

    template <typename Signature>
    ui::SlotFunction<Signature> Slot(const std::string& name)
    {
        ui::SignalInfo info;
        if (!mDispatcher->GetSlot(name, info))
            throw std::runtime_error("no slot " + name);
        return boost::any_cast<ui::SlotFunction<Signature>>(info.mObject);
    }

    std::vector<bool> Visible() const
    {
        std::vector<bool> seen;
        for (const Browser* browser : mBrowsers)
            seen.push_back(browser->isVisible());
        return seen;
    }

    ui::SShared mShared;
    MCBTestTemplates::Templates mTemplates{mShared};
    std::string mXml;
    rapidxml::xml_document<> mDocument;
    std::unique_ptr<lib::MCBDispatcher> mDispatcher;
    std::vector<Browser*> mBrowsers;
    std::vector<int> mChanges;
    std::vector<std::string> mNames;
    bool mConnectFirst = false;
    /** Where the dispatcher is placed before it gathers its browsers; none when null. */
    ui::SmartComponent* mParent = nullptr;
};

TEST_F(Dispatcher, TheDefaultBrowserIsShownAndTheOthersHidden)
{
    Make(R"(<MCBDispatcher default-browser="Second"/>)", 3);
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true, false}));
    ASSERT_EQ(mDispatcher->GetBrowsers().size(), 3u); // the other child is no browser
    EXPECT_EQ(mDispatcher->GetActiveIndex(), std::optional<std::uint64_t>(1));
    EXPECT_TRUE(mChanges.empty()); // not asked for before loading
    for (const Browser* browser : mBrowsers)
        EXPECT_EQ(browser->GetListener(), mDispatcher.get());
}

TEST_F(Dispatcher, TheIndexAndNameSlotsChooseTheActiveBrowser)
{
    mConnectFirst = true;
    Make(R"(<MCBDispatcher default-browser="Second"/>)", 3);
    EXPECT_EQ(mChanges, std::vector<int>{1});
    auto byIndex = Slot<void(int)>("ChangeActiveBrowserIndex");
    auto byName = Slot<void(const std::string&)>("ChangeActiveBrowserString");
    byIndex(1); // the same: nothing
    EXPECT_EQ(mChanges, std::vector<int>{1});
    byName("third"); // case counts
    EXPECT_EQ(mDispatcher->GetActiveIndex(), std::optional<std::uint64_t>(1));
    byName("Third");
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    byIndex(-1); // no browser there: all hidden, and the forwarded slots do nothing
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(mChanges, (std::vector<int>{1, 2, -1}));
    const std::string before = mBrowsers[2]->GetSelectedNode()->GetDisplayName();
    Slot<void()>("Next")();
    EXPECT_EQ(mBrowsers[2]->GetSelectedNode()->GetDisplayName(), before);
    EXPECT_FALSE(mDispatcher->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
}

TEST_F(Dispatcher, SlotsAndKeysGoToTheActiveBrowserAndOnlyItsSignalsComeOut)
{
    Make(R"(<MCBDispatcher default-browser="First"/>)", 2);
    Slot<void()>("Next")(); // closed: selects directly
    EXPECT_EQ(mBrowsers[0]->GetSelectedNode()->GetDisplayName(), "First-two");
    EXPECT_EQ(mBrowsers[1]->GetSelectedNode()->GetDisplayName(), "Second-one");
    EXPECT_EQ(mNames, std::vector<std::string>{"First-two"});
    mBrowsers[1]->EmitSignal("ItemNameChanged", "from the hidden one");
    EXPECT_EQ(mNames, std::vector<std::string>{"First-two"});
    mBrowsers[0]->EmitSignal("NoSuchSignal", "dropped"); // logged, nothing emitted
    EXPECT_EQ(mNames.size(), 1u);

    mDispatcher->setVisible(true);
    EXPECT_TRUE(mDispatcher->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(mDispatcher->isVisible());
    EXPECT_TRUE(mBrowsers[0]->isVisible()); // it stays inside the closed dispatcher
    mDispatcher->Show();
    EXPECT_TRUE(mDispatcher->isVisible());
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false}));
    // A random draw is the active browser's, chosen for real.
    const std::size_t names = mNames.size();
    Slot<void()>("SelectRandom")();
    EXPECT_EQ(mBrowsers[1]->GetSelectedNode()->GetDisplayName(), "Second-one");
    ASSERT_EQ(mNames.size(), names + 1);
    EXPECT_EQ(mNames.back(), mBrowsers[0]->GetSelectedNode()->GetDisplayName());
}

TEST_F(Dispatcher, AClickIntoAnotherBrowserMakesItActive)
{
    Make(R"(<MCBDispatcher default-browser="First"/>)", 2);
    mDispatcher->OnBrowserClicked(*mBrowsers[1]);
    EXPECT_EQ(mDispatcher->GetActiveIndex(), std::optional<std::uint64_t>(1));
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(mBrowsers[1]->HasItem(mBrowsers[1]->GetSelectedNode()->GetPath(false)));
    EXPECT_FALSE(mBrowsers[0]->HasItem(mBrowsers[1]->GetSelectedNode()->GetPath(false)));
}

TEST_F(Dispatcher, TheActiveBrowsersSignalsComeOutOfTheDispatcherWithoutErrors)
{
    testsupport::LogLinesCapture log({"gui"});
    Make(R"(<MCBDispatcher default-browser="First"/>)", 2);
    Slot<void()>("Next")();
    EXPECT_EQ(mNames, std::vector<std::string>{"First-two"});
    mBrowsers[0]->EmitSignal("NoSuchSignal", "dropped");
    if (log.Active())
    {
        // The browser's four signals go to the dispatcher, which knows them; only the
        // unknown one is an error, named after the dispatcher.
        EXPECT_TRUE(log.LinesWith("Signal not found for browser First").empty());
        EXPECT_EQ(log.LinesWith("Signal not found for browser Dispatcher : NoSuchSignal").size(), 1u);
    }
}

TEST_F(Dispatcher, HeldByAPopupItOpensWithItAndClosesIt)
{
    ui::SmartComponent root("Root");
    root.setSize(400, 300);
    auto* popup = new lib::ATopLevelComponent("Popup", lib::ATopLevelComponent::kCloseOnEscape);
    root.addChildComponent(popup);
    root.AdoptChild(std::unique_ptr<juce::Component>(popup));
    root.AddChildEntry(popup);
    popup->setBounds(10, 10, 200, 200);
    popup->UpdateAfterChildrenLoading();
    mParent = popup;
    Make(R"(<MCBDispatcher default-browser="First"/>)", 2);
    const int builds = mBrowsers[0]->mBuilds;

    popup->Show();
    EXPECT_TRUE(mDispatcher->isVisible());
    EXPECT_EQ(mBrowsers[0]->mBuilds, builds + 1) << "each opening builds the tree anew";
    EXPECT_EQ(mBrowsers[1]->mBuilds, 1);
    // The active browser asks to be closed (a chosen leaf, Return, Escape): the popup closes.
    mBrowsers[0]->Hide();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(mDispatcher->isVisible());
    popup->Show();
    EXPECT_TRUE(mDispatcher->isVisible());
    EXPECT_EQ(mBrowsers[0]->mBuilds, builds + 2);
    // Closed from outside (a click beside it), the popup leaves the dispatcher as it was.
    popup->Hide();
    EXPECT_TRUE(mDispatcher->isVisible());
}

TEST_F(Dispatcher, WithoutBrowsersTheSlotsDoNothingButTheIndexIsStored)
{
    mConnectFirst = true;
    Make("<MCBDispatcher/>", 0);
    Slot<void()>("Next")();
    EXPECT_FALSE(mDispatcher->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    Slot<void(int)>("ChangeActiveBrowserIndex")(4);
    EXPECT_EQ(mChanges, std::vector<int>{4});
}
} // namespace MCBDispatcherTest
