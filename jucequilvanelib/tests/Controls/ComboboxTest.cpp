// Comboboxes built from GUI XML on a virtual X server: the list holds the
// parameter's value texts in display order, with sub-menus, disabled and
// renamed entries; choosing entry i of n writes i / (n - 1) as one host edit
// and tells the signals; the slots step through the entries; the closed box
// keeps its text clear of the drop-down icon and paints its background.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "TextComboSupport.h"

#include "widgets/text/Combobox.h"

#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Combobox;

/** One entry of a list as the test reads it. */
struct Entry
{
    int mId;
    std::string mText;
    bool mEnabled;
    bool mTicked;
    bool operator==(const Entry& other) const
    {
        return mId == other.mId && mText == other.mText && mEnabled == other.mEnabled && mTicked == other.mTicked;
    }
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.mId << " " << e.mText << " " << e.mEnabled << " " << e.mTicked << "}";
}

/** The entries of a list (and, after a sub-menu's title, its entries). */
std::vector<Entry> Entries(const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSectionHeader || item.isSeparator)
            continue;
        entries.push_back({item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked});
        if (item.subMenu != nullptr)
            for (const Entry& sub : Entries(*item.subMenu))
                entries.push_back(sub);
    }
    return entries;
}

class ComboboxTest : public TextComboFixture
{
protected:
    Combobox& Combo(const std::string& attributes, const std::string& children = {})
    {
        EXPECT_TRUE(
            BuildText("<combobox title=\"Combo\" w=\"100\" h=\"20\" " + attributes + ">" + children + "</combobox>"))
            << mBuilder->GetBuildError();
        return BuiltAs<Combobox>("Combo");
    }
    template <class Signature>
    ui::SignalOf<Signature>& Signal(Combobox& combo, const char* name)
    {
        ui::SignalInfo info;
        EXPECT_TRUE(combo.GetSignal(name, info)) << name;
        return *boost::any_cast<ui::SignalOf<Signature>*>(info.mObject);
    }
    template <class Signature>
    std::function<Signature> Slot(Combobox& combo, const char* name)
    {
        ui::SignalInfo info;
        EXPECT_TRUE(combo.GetSlot(name, info)) << name;
        return boost::any_cast<ui::SlotFunction<Signature>>(info.mObject);
    }
};

TEST_F(ComboboxTest, ChoosingAnEntryWritesItsValueAsOneEditAndTellsTheSignals)
{
    Combobox& combo = Combo("param=\"Mode\"");
    EXPECT_EQ(combo.GetText(), "Sine");
    EXPECT_EQ(Entries(*combo.BuildMenu()),
              (std::vector<Entry>{{1, "Sine", true, true}, {2, "Saw", true, false}, {3, "Square", true, false}}));
    std::vector<std::string> heard;
    Signal<void(int)>(combo, "ClickOnItem").connect([&](int i) { heard.push_back("item " + std::to_string(i)); });
    Signal<void(const std::string&)>(combo, "ClickOnItemString").connect([&](const std::string& t) {
        heard.push_back("text " + t);
    });
    combo.ApplyMenuResult(3);
    using Edit = std::pair<std::string, float>;
    EXPECT_EQ(Edits(kMode), (std::vector<Edit>{{"begin", 0.0f}, {"perform", 1.0f}, {"end", 1.0f}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"item 2", "text Square"}));
    EXPECT_EQ(combo.GetText(), "Square");

    // The current entry again: a gesture without a value, and the signals.
    mCalls.clear();
    heard.clear();
    combo.ApplyMenuResult(3);
    EXPECT_EQ(Edits(kMode), (std::vector<Edit>{{"begin", 1.0f}, {"end", 1.0f}}));
    EXPECT_EQ(heard.size(), 2u);
    combo.ApplyMenuResult(0);
    EXPECT_EQ(Edits(kMode).size(), 2u);
}

TEST_F(ComboboxTest, EntryIOfNWritesIOverNMinusOne)
{
    Combobox& combo = Combo("param=\"Five\"");
    for (int i = 4; i >= 0; --i)
    {
        mCalls.clear();
        combo.ApplyMenuResult(i + 1);
        EXPECT_EQ(Performed(kFive), std::vector<float>{static_cast<float>(i) / 4.0f}) << i;
    }
    EXPECT_TRUE(BuildText("<combobox title=\"Single\" param=\"One\"/>")) << mBuilder->GetBuildError();
    BuiltAs<Combobox>("Single").ApplyMenuResult(1);
    EXPECT_EQ(Builder().Values(kOne)->mValue, 0.0f);
}

TEST_F(ComboboxTest, TheDisplayOrderChoosesAndOrdersTheEntries)
{
    Combobox& reordered = Combo("param=\"Mode\" display-order=\"2_0-1\"");
    EXPECT_EQ(Entries(*reordered.BuildMenu()),
              (std::vector<Entry>{{1, "Square", true, false}, {2, "Sine", true, true}, {3, "Saw", true, false}}));
    reordered.ApplyMenuResult(1);
    EXPECT_EQ(Performed(kMode), std::vector<float>{1.0f});

    EXPECT_TRUE(Entries(*Combo("param=\"Mode\" display-order=\"3-1\"").BuildMenu()).empty());
    ExpectBuildError("<combobox title=\"C\" param=\"Mode\" display-order=\"0-01\"/>",
                     "display-order 0-01 attribute on component C not well formed");
    ExpectBuildError("<combobox title=\"C\" param=\"Mode\" display-order=\"0_1_2_0\"/>",
                     "display-order 0_1_2_0 attribute on component C not well formed (idxVstX_idxVstY_...)");
    ExpectBuildError("<combobox title=\"C\" param=\"Mode\" display-order=\"a\"/>",
                     "display-order a attribute on component C not well formed");
    ExpectBuildError("<combobox title=\"C\" param=\"Mode\" display-order=\"0\" exclude-elements=\"Saw\"/>",
                     "C: display-order and exclude-elements are not compatible");
    ExpectBuildError("<combobox title=\"C\" param=\"Volume\"/>", "should be discrete but isn't");
}

TEST_F(ComboboxTest, SubMenusTakeThePositionsAfterTheMainList)
{
    Combobox& combo = Combo("param=\"Mode\" display-order=\"0_1\"", "<submenu title=\"More\" display-order=\"2\"/>");
    EXPECT_EQ(
        Entries(*combo.BuildMenu()),
        (std::vector<Entry>{
            {1, "Sine", true, true}, {2, "Saw", true, false}, {0, "More", true, false}, {3, "Square", true, false}}));
    combo.ApplyMenuResult(3);
    EXPECT_EQ(combo.GetDisplayValue(), 2);
    EXPECT_EQ(Performed(kMode), std::vector<float>{1.0f});
    ExpectBuildError("<combobox title=\"C\" param=\"Mode\"><submenu title=\"More\" display-order=\"2\"/></combobox>",
                     "display-order 2 attribute on component C out of order for indexParam 3");
}

TEST_F(ComboboxTest, DisabledRenamedAndExcludedEntries)
{
    Combobox& combo = Combo("param=\"Mode\" disable-elements=\"Saw\" renamed-elements=\"Saw,Sawtooth\"");
    EXPECT_EQ(Entries(*combo.BuildMenu()),
              (std::vector<Entry>{{1, "Sine", true, true}, {2, "Saw", false, false}, {3, "Square", true, false}}));
    Builder().Values(kMode)->Change(0.5f);
    EXPECT_EQ(combo.GetText(), "Sawtooth");
    // The current entry is never greyed.
    EXPECT_EQ(Entries(*combo.BuildMenu())[1], (Entry{2, "Saw", true, true}));
    Slot<void(const std::string&, int)>(combo, "SetItemText")("Ramp", 2);
    EXPECT_EQ(Entries(*combo.BuildMenu())[2].mText, "Ramp");
    Builder().Values(kMode)->Change(1.0f);
    EXPECT_EQ(combo.GetText(), "Ramp");

    EXPECT_EQ(Entries(*Combo("param=\"Mode\" exclude-elements=\"Sine\"").BuildMenu()),
              (std::vector<Entry>{{1, "Saw", true, false}, {2, "Square", true, false}}));
    ExpectBuildError("<combobox title=\"C\" param=\"Mode\" renamed-elements=\"Saw\"/>",
                     "C: renamed-elements badly formatted");
    ExpectBuildError("<combobox title=\"C\" param=\"Mode\" disable-elements=\"Pulse\"/>",
                     "C: disable-elements: 'Pulse' not found in text array.");
}

TEST_F(ComboboxTest, SlotsStepSwitchAndRename)
{
    Combobox& combo = Combo("param=\"Mode\"");
    Slot<void()>(combo, "SetPreviousItem")();
    EXPECT_EQ(combo.GetDisplayValue(), 2);
    EXPECT_EQ(Performed(kMode), std::vector<float>{1.0f});
    Slot<void()>(combo, "SetNextItem")();
    EXPECT_EQ(combo.GetDisplayValue(), 0);
    mCalls.clear();
    Slot<void(int)>(combo, "SwitchToIdx")(1);
    EXPECT_EQ(Edits(kMode), (std::vector<std::pair<std::string, float>>{{"set", 0.5f}}));
    EXPECT_EQ(combo.GetText(), "Saw");
    Slot<void(const std::string&)>(combo, "AddRenamedElements")("Saw,Jagged;bad;Pulse,P");
    EXPECT_EQ(combo.GetText(), "Jagged");
    if (mLog.Active())
    {
        EXPECT_FALSE(mLog.LinesWith("received a badly formatted replacement text: bad").empty());
        EXPECT_FALSE(mLog.LinesWith("received a non valid replacement text: Pulse").empty());
    }
}

TEST_F(ComboboxTest, AValueOutsideZeroToOneIsLoggedAndLimited)
{
    Combobox& combo = Combo("param=\"Mode\"");
    Builder().Values(kMode)->Change(-0.1f);
    EXPECT_EQ(combo.GetText(), "Sine");
    EXPECT_EQ(combo.GetDisplayValue(), 0);
    if (mLog.Active())
    {
        EXPECT_FALSE(mLog.LinesWith("Combobox updated to a negative value").empty());
    }
}

TEST_F(ComboboxTest, TheAdditionalParameterIsATickableLastEntry)
{
    Combobox& combo = Combo("", "<multiple_params param=\"Mode\" title=\"main-param\"/>"
                                "<multiple_params param=\"Switch\" title=\"additional-param\"/>");
    ASSERT_TRUE(combo.HasAdditionalParam());
    const std::vector<Entry> entries = Entries(*combo.BuildMenu());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.back(), (Entry{4, "p9", true, false}));
    combo.ApplyMenuResult(4);
    EXPECT_EQ(Builder().Values(kSwitch)->mValue, 1.0f);
    EXPECT_TRUE(Performed(kMode).empty());
    ExpectBuildError("<combobox title=\"C\"><multiple_params param=\"Mode\" title=\"main-param\"/>"
                     "<multiple_params param=\"Five\" title=\"additional-param\"/></combobox>",
                     "have 5 discrete values but this not match to the component nb values (2)");
}

TEST_F(ComboboxTest, TheTextKeepsClearOfTheDropDownIcon)
{
    Combobox& right = Combo("param=\"Mode\" display-drop-down=\"1\" dropdown-icon-offset-x=\"4\"");
    EXPECT_TRUE(right.GetDrawable().GetTextPart().GetEllipsize());
    EXPECT_FLOAT_EQ(right.GetDrawable().GetTextPart().GetPartRect().getRight(), 76.0f);
    EXPECT_EQ(right.GetDropDownBox().getHeight(), 20);

    Combobox& left = Combo("param=\"Mode\" display-drop-down=\"1\" drop-down-on-left=\"1\"");
    for (int i = 0; i < 3; ++i)
    {
        Builder().Values(kMode)->Change(0.4f * static_cast<float>(i));
        left.setSize(100 + 10 * i, 20);
    }
    // The reserved width is the height: the text starts there, however often it moves.
    EXPECT_FLOAT_EQ(left.GetDrawable().GetTextPart().GetPartRect().getX(), 20.0f);

    Combobox& plain = Combo("param=\"Mode\" nb-char-max=\"3\" drop-down-color=\"FF00FF00\"");
    EXPECT_EQ(plain.GetText(), "Sin");
    EXPECT_FALSE(plain.IsDropDownDisplayed());
    EXPECT_EQ(plain.GetDropDownColour().getARGB(), 0x00FFFFFFu);
    ExpectBuildError("<combobox title=\"C\" param=\"Mode\" display-drop-down=\"1\" responsive-drop-down=\"1\" "
                     "dropdown-icon-offset-x=\"2\"/>",
                     "Incompatible attributes ('dropdown-icon-offset-x' and 'responsive-drop-down') on component C");
}

TEST_F(ComboboxTest, TheDefaultTextShowsWhileTextChangedCarriesTheEntry)
{
    Combobox& combo = Combo("param=\"Mode\" default-text=\"Mode\" bg-color=\"FF204080\"");
    std::vector<std::string> texts;
    Signal<void(const std::string&)>(combo, "TextChanged").connect([&](const std::string& t) { texts.push_back(t); });
    Builder().Values(kMode)->Change(0.5f);
    EXPECT_EQ(combo.GetText(), "Mode");
    EXPECT_EQ(texts, std::vector<std::string>{"Saw"});
    const juce::Image shot = combo.createComponentSnapshot(combo.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(shot.getPixelAt(2, 2), juce::Colour(0xFF204080u));
}
} // namespace

namespace
{
TEST_F(ComboboxTest, APressOpensTheListAndItsChoiceIsAppliedWhenItCloses)
{
    Combobox& combo = Combo("param=\"Mode\" x=\"20\" y=\"20\"");
    int shown = 0;
    combo.SetMenuObserver([&shown](juce::PopupMenu& menu) {
        ++shown;
        EXPECT_EQ(Entries(menu).size(), 3u);
    });
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> centre = combo.getBounds().getCentre().toFloat();
    Pointer(peer, centre, true);
    Pointer(peer, centre, false);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    // Dismissed: nothing written.
    EXPECT_TRUE(mCalls.empty());

    // A disabled combobox opens nothing.
    combo.setEnabled(false);
    Pointer(peer, centre, true);
    Pointer(peer, centre, false);
    EXPECT_EQ(shown, 1);
}
TEST_F(ComboboxTest, APressTheParameterTakesForMidiLearnOpensNoList)
{
    Combobox& combo = Combo("param=\"Mode\" x=\"20\" y=\"20\"");
    int shown = 0;
    combo.SetMenuObserver([&shown](juce::PopupMenu&) { ++shown; });
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> centre = combo.getBounds().getCentre().toFloat();
    FakeController& mode = *mBuilder->Controller(kMode);
    mode.mTakesPresses = true;
    const auto click = [&] {
        Pointer(peer, centre, true);
        Pointer(peer, centre, false);
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    };
    // Taken by a parameter MIDI learn cannot assign: the list still opens.
    click();
    EXPECT_EQ(shown, 1);
    mode.mMidiAssignable = true;
    click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(mode.mPresses, (std::vector<bool>{false, false}));
    EXPECT_TRUE(mCalls.empty());
}
} // namespace
