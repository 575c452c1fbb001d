// The wavetable library on a temporary sample root: the browser built from
// GUI XML with its two lists, choosing, stepping, importing and deleting,
// checked on the disk and in the path parameter.

#include "../../qzcommon/tests/CollectionFixture.h"

#include "chromaly_shared/gui/wtbrowser/WTBrowserLists.h"
#include "chromaly_shared/gui/wtbrowser/WavetableBrowser.h"
#include "chromaly_shared/gui/wtbrowser/WavetableLibrary.h"

#include "Preset/ISamplesManager.h"
#include "widgets/layout/ZoomableComponent.h"

#include <algorithm>
#include <cstdlib>

namespace collectiontest
{
namespace
{
namespace cs = lib::ChromalyShared;
namespace fs = std::filesystem;

class RootSamplesManager : public lib::ISamplesManager
{
public:
    explicit RootSamplesManager(std::string root) : mRoot(std::move(root)) {}
    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav"}; }
    std::string GetSamplesFolder() const override { return mRoot; }
    std::int32_t SetSamplePath(const std::string&, std::int32_t, bool) override { return 0; }

private:
    std::string mRoot;
};

/** Every path below the folder, relative, sorted (as `find` lists them). */
std::vector<std::string> Find(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.push_back(fs::relative(entry.path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "RIFF";
}

class WavetableBrowserTest : public CollectionFixture
{
protected:
    WavetableBrowserTest()
    {
        const char* scratch = std::getenv("ORVELLA_TEST_TMP");
        mRoot = fs::path(scratch != nullptr ? scratch : "/tmp") /
                ("wtroot-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(mRoot);
        for (const char* file : {"Factory/WT/Basic/Basic Shapes.wav", "Factory/WT/Basic/Morph.wav",
                                 "Factory/WT/Pulse/Pulse Width.wav", "User/WT/Mine/Saw.wav", "User/WT/Mine/Saw(1).wav"})
            Touch(mRoot / file);
        mManager = std::make_unique<RootSamplesManager>(mRoot.string());
        mSamplesManager = mManager.get();
        mModel.Add("Path", 0).mDataSize = 256;
        mProductWidgets = [](const rapidxml::xml_node<>* element, const std::string& name,
                             ui::SShared& shared) -> ui::SmartComponent* {
            const std::string tag(element->name(), element->name_size());
            if (tag == "wavetablebrowser")
                return cs::WavetableBrowser::Create(element, name, shared).release();
            if (tag == "wavetablelist")
                return cs::WavetableList::Create(element, name, shared).release();
            if (tag == "wavetablebanklist")
                return cs::WavetableBankList::Create(element, name, shared).release();
            return nullptr;
        };
    }
    ~WavetableBrowserTest() override { fs::remove_all(mRoot); }

    /** The two lists side by side, each as tall as the browser. */
    static constexpr const char* kPlainLists = R"(<wavetablebanklist title="B_BankList" x="0" y="0" w="200" h="300"/>)"
                                               R"(<wavetablelist title="B_WTList" x="200" y="0" w="300" h="300"/>)";
    /** The two lists in scrolling boxes of 120 and 150 pixels. */
    static constexpr const char* kScrolledLists =
        R"(<zoomablecomponent title="BS" x="0" y="0" w="200" h="120" attached_comp="B_BankList" zooming="false")"
        R"( show-scrollbar="vertical" scrollbar-width="8" button-combos="false" scroll-x-on-drag="false">)"
        R"(<wavetablebanklist title="B_BankList" x="0" y="0" w="190" h="120"/></zoomablecomponent>)"
        R"(<zoomablecomponent title="WS" x="200" y="0" w="300" h="150" attached_comp="B_WTList" zooming="false")"
        R"( show-scrollbar="vertical" scrollbar-width="8" button-combos="false" scroll-x-on-drag="false">)"
        R"(<wavetablelist title="B_WTList" x="0" y="0" w="290" h="150"/></zoomablecomponent>)";

    cs::WavetableBrowser& Browser(const std::string& lists = kPlainLists)
    {
        const bool built =
            Build(R"(<wavetablebrowser title="B" x="0" y="0" w="600" h="300" param="Path" default-bank="Basic")"
                  R"( default-wt="Basic Shapes.wav" default-user-bank="Mine" bank-subfolder="WT">)" +
                  lists +
                  R"(<button title="B_Close" x="500" y="0" w="50" h="20"/>)"
                  R"(<button title="B_ImportFolder" x="500" y="20" w="50" h="20"/>)"
                  R"(<button title="B_ImportFile" x="500" y="40" w="50" h="20"/>)"
                  R"(</wavetablebrowser>)");
        if (!built)
            throw std::runtime_error(BuildError());
        auto& browser = Built<cs::WavetableBrowser>("B");
        browser.InitAfterAllGUILoaded(mBuilder->GetShared());
        return browser;
    }
    std::string Value() { return mModel["Path"].mData; }
    void SetValue(const std::string& value) { mModel.ChangeData("Path", value); }
    cs::WavetableList& Wavetables() { return Built<cs::WavetableList>("B_WTList"); }
    cs::WavetableBankList& Banks() { return Built<cs::WavetableBankList>("B_BankList"); }
    static std::vector<std::string> Names(const cs::WTBrowserList& list)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list.GetItemCount(); ++i)
            names.push_back(list.GetItem(i).GetItemName());
        return names;
    }
    template <class Signature, class Function>
    void Connect(ui::SmartComponent& component, const std::string& signal, Function function)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(component.GetSignal(signal, info));
        boost::any_cast<ui::SignalOf<Signature>*>(info.mObject)->connect(function);
    }
    template <class... Args>
    void CallSlot(ui::SmartComponent& component, const std::string& slot, Args... args)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(component.GetSlot(slot, info));
        boost::any_cast<ui::SlotFunction<void(Args...)>>(info.mObject)(args...);
    }

    fs::path mRoot;
    std::unique_ptr<RootSamplesManager> mManager;
};

TEST_F(WavetableBrowserTest, TheEmptyValueShowsTheDefaultBankWithTheDefaultEntryAndChoosingItWritesNothing)
{
    cs::WavetableBrowser& browser = Browser();
    std::vector<std::string> names;
    Connect<void(const std::string&)>(browser, "WTNameChanged", [&names](const std::string& n) { names.push_back(n); });
    SetValue("");
    EXPECT_EQ(names, std::vector<std::string>{"Basic Shapes"});
    // Factory banks first, then the default user bank (made when missing).
    EXPECT_EQ(Names(Banks()), (std::vector<std::string>{"Basic", "Pulse", "Mine"}));
    EXPECT_EQ(Names(Wavetables()), (std::vector<std::string>{"Basic Shapes.wav", "Basic Shapes.wav", "Morph.wav"}));
    EXPECT_TRUE(Wavetables().GetItem(0).IsDefaultItem());
    EXPECT_EQ(Wavetables().GetSelectedIndex(), 0);
    // The file itself writes its path; the default entry the empty value.
    Wavetables().OnItemSelected(Wavetables().GetItem(2));
    EXPECT_EQ(Value(), (mRoot / "Factory/WT/Basic/Morph.wav").string());
    EXPECT_EQ(names.back(), "Morph");
    Wavetables().OnItemSelected(Wavetables().GetItem(0));
    EXPECT_EQ(Value(), "");
}

TEST_F(WavetableBrowserTest, ValuesAreDecomposedIntoGroupBankAndFileOrFallBackToTheDefaultBank)
{
    cs::WavetableBrowser& browser = Browser();
    struct Case
    {
        std::string mValue;
        std::string mGroup, mBank, mWavetable;
    };
    const Case cases[] = {
        {(mRoot / "User/WT/Mine/Saw.wav").string(), "User/WT", "Mine", "Saw.wav"},
        {(mRoot / "Factory/WT/Pulse/Pulse Width.wav").string(), "Factory/WT", "Pulse", "Pulse Width.wav"},
        // Outside the root: the stem only.
        {"/nowhere/at/all/A.wav", "Factory/WT", "Basic", "A"},
        // Under the root, in no known group.
        {(mRoot / "Other/WT/Bank/A.wav").string(), "Factory/WT", "Basic", "A.wav"},
        // Shorter than the root, and a prefix that exists nowhere.
        {mRoot.string().substr(0, 4), "Factory/WT", "Basic", fs::path(mRoot.string().substr(0, 4)).stem().string()},
        {"x", "Factory/WT", "Basic", "x"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mValue);
        SetValue(c.mValue);
        EXPECT_EQ(browser.GetCurrentGroup(), c.mGroup);
        EXPECT_EQ(browser.GetCurrentBank(), c.mBank);
        EXPECT_EQ(browser.GetCurrentWavetable(), c.mWavetable);
    }
    // A value outside the root shows the default bank.
    SetValue("/nowhere/A.wav");
    EXPECT_EQ(Names(Wavetables()).back(), "Morph.wav");
    EXPECT_EQ(Wavetables().GetSelectedIndex(), -1);
}

TEST_F(WavetableBrowserTest, AChosenPathIsUtf8AndAtMost256Bytes)
{
    const std::string bank = "B\xC3\xA4nk";
    Touch(mRoot / "User/WT" / fs::u8path(bank) / "\xC3\xA9t\xC3\xA9.wav");
    std::string longName(300, 'a');
    cs::WavetableBrowser& browser = Browser();
    browser.OnBankSelected(bank, false);
    browser.OnWavetableSelected("\xC3\xA9t\xC3\xA9.wav", false);
    EXPECT_EQ(Value(), mRoot.string() + "/User/WT/" + bank + "/\xC3\xA9t\xC3\xA9.wav");
    EXPECT_EQ(browser.GetCurrentBank(), bank);
    browser.OnWavetableSelected(longName + ".wav", false);
    EXPECT_EQ(Value().size(), 256u);
}

TEST_F(WavetableBrowserTest, ImportsFindFreeNamesAndAFolderImportTakesOnlyItsWavetables)
{
    cs::WavetableBrowser& browser = Browser();
    SetValue((mRoot / "User/WT/Mine/Saw.wav").string());
    const fs::path outside = mRoot.parent_path() / ("wtsource-" + mRoot.filename().string());
    fs::remove_all(outside);
    Touch(outside / "Saw.wav");
    Touch(outside / "Pads/one.wav");
    Touch(outside / "Pads/LOUD.WAV");
    Touch(outside / "Pads/notes.txt");
    Touch(outside / "Pads/Sub/deep.wav");
    CallSlot<const std::string&>(browser, "AddFile", (outside / "Saw.wav").string());
    EXPECT_TRUE(fs::exists(mRoot / "User/WT/Mine/Saw(2).wav"));
    EXPECT_EQ(Value(), (mRoot / "User/WT/Mine/Saw(2).wav").string());
    fs::create_directories(mRoot / "User/WT/Pads");
    CallSlot<const std::string&>(browser, "AddFolder", (outside / "Pads").string());
    EXPECT_EQ(Find(mRoot / "User/WT/Pads(1)"), (std::vector<std::string>{"LOUD.WAV", "one.wav"}));
    EXPECT_EQ(browser.GetBrowsedBank(), "Pads(1)");
    EXPECT_EQ(Names(Wavetables()), (std::vector<std::string>{"LOUD.WAV", "one.wav"}));
    // While a factory bank is browsed a file goes to the default user bank.
    browser.OnBankSelected("Pulse", true);
    CallSlot<const std::string&>(browser, "AddFile", (outside / "Pads/one.wav").string());
    EXPECT_TRUE(fs::exists(mRoot / "User/WT/Mine/one.wav"));
    EXPECT_EQ(browser.GetBrowsedBank(), "Mine");
    // A failing import is answered, never thrown (no popup in this GUI).
    CallSlot<const std::string&>(browser, "AddFolder", (outside / "missing").string());
    CallSlot<const std::string&>(browser, "AddFile", (outside / "missing.wav").string());
    // Only wavetable files enter the library.
    CallSlot<const std::string&>(browser, "AddFile", (outside / "Pads/notes.txt").string());
    EXPECT_FALSE(fs::exists(mRoot / "User/WT/Mine/notes.txt"));
    fs::remove_all(outside);
}

TEST_F(WavetableBrowserTest, DeletingABankRemovesItsFolderAloneAndReturnsTheParameterToTheDefault)
{
    Touch(mRoot / "User/WT/Doomed/A.wav");
    Touch(mRoot / "User/WT/Doomed/B.wav");
    cs::WavetableBrowser& browser = Browser();
    SetValue((mRoot / "User/WT/Doomed/B.wav").string());
    std::vector<std::string> before = Find(mRoot);
    browser.OnBankDeleteRequested("Doomed");
    std::vector<std::string> expected;
    for (const std::string& path : before)
        if (path.rfind("User/WT/Doomed", 0) != 0)
            expected.push_back(path);
    EXPECT_EQ(Find(mRoot), expected);
    EXPECT_EQ(Value(), "");
    EXPECT_EQ(browser.GetCurrentBank(), "Basic");
    browser.HandlePendingRebuilds();
    // Factory banks and names that lead outside the root are never deleted.
    before = Find(mRoot);
    for (const char* name : {"Basic", "..", "../Factory", "", "Mine/../../Factory"})
        browser.OnBankDeleteRequested(name);
    browser.OnBankSelected("Basic", true);
    browser.OnWavetableDeleteRequested("Morph.wav");
    browser.OnBankSelected("Mine", false);
    browser.OnWavetableDeleteRequested("../../../Factory/WT/Basic/Morph.wav");
    EXPECT_EQ(Find(mRoot), before);
    browser.OnWavetableDeleteRequested("Saw(1).wav");
    EXPECT_FALSE(fs::exists(mRoot / "User/WT/Mine/Saw(1).wav"));
}

TEST_F(WavetableBrowserTest, SteppingWrapsWithinABankAndCrossesIntoTheNextBankWithWavetables)
{
    cs::WavetableBrowser& browser = Browser();
    SetValue((mRoot / "Factory/WT/Basic/Morph.wav").string());
    // Basic: default entry, Basic Shapes.wav, Morph.wav; Pulse: Pulse Width.wav.
    CallSlot(browser, "LoadNext");
    EXPECT_EQ(Value(), (mRoot / "Factory/WT/Pulse/Pulse Width.wav").string());
    CallSlot(browser, "LoadPrevious");
    EXPECT_EQ(Value(), (mRoot / "Factory/WT/Basic/Morph.wav").string());
    // Browsing another bank changes nothing; stepping starts from the current one.
    browser.OnBankSelected("Mine", false);
    EXPECT_EQ(Value(), (mRoot / "Factory/WT/Basic/Morph.wav").string());
    CallSlot(browser, "LoadPrevious");
    EXPECT_EQ(Value(), (mRoot / "Factory/WT/Basic/Basic Shapes.wav").string());
    CallSlot(browser, "LoadPrevious");
    EXPECT_EQ(Value(), "");
    // Before the first entry: the last wavetable of the bank before (Mine, the last bank).
    CallSlot(browser, "LoadPrevious");
    EXPECT_EQ(Value(), (mRoot / "User/WT/Mine/Saw.wav").string());
}

TEST_F(WavetableBrowserTest, ListsTakeTheirExtensionsAndOrderFromTheirAttributes)
{
    Touch(mRoot / "User/WT/Mixed/A.WAV");
    Touch(mRoot / "User/WT/Mixed/b.aif");
    Touch(mRoot / "User/WT/Mixed/c.aiff");
    Touch(mRoot / "User/WT/Mixed/d.txt");
    Touch(mRoot / "User/WT/Mixed/e");
    cs::WavetableBrowser& browser = Browser();
    browser.OnBankSelected("Mixed", false);
    EXPECT_EQ(Names(Wavetables()), (std::vector<std::string>{"A.WAV", "b.aif", "c.aiff"}));
    EXPECT_EQ(Wavetables().GetItem(0).GetShownText(), "A");
    EXPECT_FALSE(Wavetables().GetItem(0).IsReadOnly());
    EXPECT_EQ(Names(Banks()), (std::vector<std::string>{"Basic", "Pulse", "Mine", "Mixed"}));
    EXPECT_TRUE(Banks().GetItem(0).HasLogo());
    EXPECT_TRUE(Banks().GetItem(2).IsReadOnly());
    EXPECT_FALSE(Banks().GetItem(3).IsReadOnly());
    cs::WavetableList list("L");
    list.SetWildcard("*.WAV;*.Aif");
    EXPECT_EQ(list.GetExtensions(), (std::vector<std::string>{".wav", ".aif"}));
    EXPECT_EQ(Wavetables().GetDeleteConfirmation("A.wav"),
              "Are you sure you want to delete wavetable A.wav ? This will affect all presets using this wavetable.");
}

TEST_F(WavetableBrowserTest, AListTakenOutOfItsScrollBoxForgetsTheBox)
{
    auto box = std::make_unique<lib::ZoomableComponent>("Box", "L", false, false, false, false);
    cs::WavetableList list("L");
    box->addAndMakeVisible(list);
    box->AddChildEntry(&list);
    box->UpdateAfterChildrenLoading();
    ASSERT_EQ(list.GetScrollContainer(), box.get());
    juce::Component elsewhere;
    elsewhere.addAndMakeVisible(list);
    box.reset();
    EXPECT_EQ(list.GetScrollContainer(), nullptr);
    // Laid out again, the list keeps the size it is given.
    list.setSize(100, 40);
    list.LayoutChildren();
    list.RevealItem(0);
    EXPECT_EQ(list.getHeight(), 40);
}

/** The visible rows of a scrolled list: the first and the last row whose
    middle lies in the container's visible area. */
std::pair<int, int> VisibleRows(const cs::WTBrowserList& list)
{
    const juce::Viewport& viewport = list.GetScrollContainer()->GetViewport();
    int first = -1, last = -1;
    for (std::size_t i = 0; i < list.GetItemCount(); ++i)
    {
        const int middle = list.GetItem(i).getBounds().getCentreY() - viewport.getViewPositionY();
        if (middle >= 0 && middle < viewport.getMaximumVisibleHeight())
        {
            first = first < 0 ? int(i) : first;
            last = int(i);
        }
    }
    return {first, last};
}

TEST_F(WavetableBrowserTest, ALongBankScrollsByWheelScrollbarAndSteppingSoThatEveryRowCanBeChosen)
{
    for (int i = 0; i < 30; ++i)
        Touch(mRoot / ("User/WT/Many/T" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".wav"));
    for (const char* bank : {"B1", "B2", "B3", "B4", "B5"})
        Touch(mRoot / "User/WT" / bank / "x.wav");
    cs::WavetableBrowser& browser = Browser(kScrolledLists);
    cs::WavetableList& list = Wavetables();
    cs::WavetableBankList& banks = Banks();
    ASSERT_NE(list.GetScrollContainer(), nullptr);
    ASSERT_NE(banks.GetScrollContainer(), nullptr);
    // Banks: Basic, Pulse, Mine, B1 to B5, Many, in rows of 32 pixels every 38.
    SetValue((mRoot / "User/WT/B5/x.wav").string());
    CallSlot(browser, "ShowBrowser");
    const juce::Viewport& bankView = banks.GetScrollContainer()->GetViewport();
    EXPECT_EQ(bankView.getViewPositionY(), 0);
    // Stepping past B5's only table goes into Many, whose row the bank list scrolls to.
    CallSlot(browser, "LoadNext");
    ASSERT_EQ(Value(), (mRoot / "User/WT/Many/T00.wav").string());
    ASSERT_EQ(banks.GetSelectedIndex(), 8);
    EXPECT_EQ(banks.getHeight(), 10 * 38);
    EXPECT_EQ(bankView.getViewPositionY(), banks.getHeight() - 120);
    EXPECT_EQ(VisibleRows(banks).second, 8);
    ASSERT_EQ(list.GetItemCount(), 30u);
    // The list is as tall as its rows (and one more), in a box of 150
    // pixels, also once the editor has laid its boxes out again.
    Built<lib::ZoomableComponent>("WS").LayoutChildren();
    const int row = list.GetItem(0).getHeight();
    ASSERT_EQ(row, 22);
    EXPECT_EQ(list.getHeight(), 31 * row);
    juce::Viewport& view = list.GetScrollContainer()->GetViewport();
    EXPECT_EQ(view.getMaximumVisibleHeight(), 150);
    EXPECT_EQ(VisibleRows(list), std::make_pair(0, 6));
    // Stepping down keeps the chosen row three rows above the box's bottom
    // edge, as far as the rows go; stepping up three rows below its top.
    for (int i = 0; i < 12; ++i)
        CallSlot(browser, "LoadNext");
    ASSERT_EQ(list.GetSelectedIndex(), 12);
    EXPECT_EQ(list.GetItem(12).getY() - view.getViewPositionY(), 150 - 3 * row);
    for (int i = 12; i < 29; ++i)
        CallSlot(browser, "LoadNext");
    EXPECT_EQ(Value(), (mRoot / "User/WT/Many/T29.wav").string());
    EXPECT_EQ(view.getViewPositionY(), list.getHeight() - 150);
    for (int i = 29; i > 9; --i)
        CallSlot(browser, "LoadPrevious");
    ASSERT_EQ(list.GetSelectedIndex(), 9);
    EXPECT_EQ(list.GetItem(9).getY() - view.getViewPositionY(), 3 * row);

    // In a window: the wheel over the rows scrolls them, the scrollbar
    // dragged to its end shows the last row, and a click there chooses it,
    // however long its press is held.
    juce::ComponentPeer& peer = ShowInWindow();
    view.setViewPosition(0, 0);
    juce::MouseWheelDetails wheel{0.0f, -0.5f, false, false, false};
    mTime += 20;
    peer.handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, {300.0f, 60.0f}, mTime, wheel);
    EXPECT_GT(view.getViewPositionY(), 0);
    view.setViewPosition(0, 0);
    const juce::Rectangle<int> thumb = view.getVerticalScrollBar().getBounds();
    ASSERT_TRUE(view.getVerticalScrollBar().isVisible());
    const juce::Point<float> grip(float(200 + thumb.getCentreX()), 4.0f);
    Pointer(peer, grip, false);
    Pointer(peer, grip, true);
    for (float y = 10.0f; y <= 160.0f; y += 10.0f)
        Pointer(peer, {grip.x, y}, true);
    Pointer(peer, {grip.x, 160.0f}, false);
    // The scrollbar tells the viewport on the message loop's next turn.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(view.getViewPositionY(), list.getHeight() - 150);
    EXPECT_EQ(VisibleRows(list).second, 29);
    const juce::Rectangle<int> last = list.GetItem(29).getBounds().translated(200, -view.getViewPositionY());
    const juce::Point<float> click = last.getCentre().toFloat();
    // The click is a slow one: its press is held half a second.
    Pointer(peer, click, false);
    Pointer(peer, click, true);
    mTime += 500;
    Pointer(peer, click, false);
    EXPECT_EQ(Value(), (mRoot / "User/WT/Many/T29.wav").string());
}
} // namespace
} // namespace collectiontest
