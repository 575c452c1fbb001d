// The plain search bar on a virtual X server: a burst of typing is announced
// once, a refresh delay after the last change; clearing and deleting report
// the empty box; Return's validation hook runs after the pending
// announcement; what is typed or pasted keeps only name characters, at most
// 32, whatever the box's own attributes say.

#include "SearchBarFixture.h"

#include "PresetBrowser/gui/SmartSearchBar.h"

#include <boost/any.hpp>

namespace smartsearchbartest
{
using namespace searchbartest;
using qj::SmartSearchBar;

/** What a bar emitted and when (milliseconds of the steady clock). */
struct Event
{
    std::string what;
    std::int64_t at;
};

/** A bar that records its two hooks as events too. */
class ProbeBar : public SmartSearchBar
{
public:
    explicit ProbeBar(std::vector<Event>& events) : SmartSearchBar("Probe", Attributes()), mEvents(events) {}
    static STextBoxAttribute Attributes()
    {
        STextBoxAttribute a;
        a.mEditable = true;
        return a;
    }
    bool HandleKeyPress(const juce::KeyPress& key) override
    {
        mEvents.push_back({"key:" + std::to_string(key.getKeyCode()), NowMs()});
        return SmartSearchBar::HandleKeyPress(key);
    }
    void OnSearchRefreshed() override { mEvents.push_back({"refreshed", NowMs()}); }
    void OnSearchValidated() override { mEvents.push_back({"validated", NowMs()}); }
    std::vector<Event>& mEvents;
};

class SmartSearchBarTest : public SearchBarFixture
{
protected:
    /** Records the bar's three signals into mEvents. */
    void Listen(SmartSearchBar& bar)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(bar.GetSignal("SearchChanged", info));
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([this] {
            mEvents.push_back({"changed", NowMs()});
        });
        ASSERT_TRUE(bar.GetSignal("SearchChangedString", info));
        boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([this](const std::string& t) {
            mEvents.push_back({"string:" + t, NowMs()});
        });
        ASSERT_TRUE(bar.GetSignal("IsEmpty", info));
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int empty) {
            mEvents.push_back({"empty:" + std::to_string(empty), NowMs()});
        });
    }
    std::vector<std::string> Whats() const
    {
        std::vector<std::string> whats;
        for (const Event& e : mEvents)
            whats.push_back(e.what);
        return whats;
    }
    const Event* Find(const std::string& what) const
    {
        for (const Event& e : mEvents)
            if (e.what == what)
                return &e;
        return nullptr;
    }
    bool Announced() const
    {
        return std::any_of(mEvents.begin(), mEvents.end(),
                           [](const Event& e) { return e.what.rfind("string:", 0) == 0; });
    }
    SmartSearchBar& BuildBar(const std::string& attributes = "")
    {
        EXPECT_TRUE(
            BuildText("<smartsearchbar title=\"Bar\" x=\"10\" y=\"10\" w=\"300\" h=\"30\" " + attributes + "/>"))
            << mBuilder->GetBuildError();
        SmartSearchBar& bar = Built<SmartSearchBar>("Bar");
        Listen(bar);
        return bar;
    }

    std::vector<Event> mEvents;
};

TEST_F(SmartSearchBarTest, ABurstOfTypingIsAnnouncedOnceAfterTheDelay)
{
    SmartSearchBar& bar = BuildBar();
    ShowInWindow();
    EXPECT_EQ(bar.GetRefreshDelay(), 400);
    bar.StartEditing();
    // The clock is read before the last key, whose handling restarts the delay:
    // on a loaded machine the key's handling can end well after the restart.
    Type(bar.GetEditor(), "pa");
    const std::int64_t lastKey = NowMs();
    Type(bar.GetEditor(), "d");
    EXPECT_EQ(Whats(), (std::vector<std::string>{"empty:0", "empty:0", "empty:0"})) << "nothing announced yet";
    ASSERT_TRUE(PumpUntil([this] { return Announced(); }));
    Pump(450);
    EXPECT_EQ(Whats(), (std::vector<std::string>{"empty:0", "empty:0", "empty:0", "changed", "string:pad"}))
        << "one announcement, the plain signal first";
    EXPECT_GE(Find("changed")->at - lastKey, 400 - kTimerJitterMs);
}

TEST_F(SmartSearchBarTest, DeletingAndClearingReportTheEmptyBox)
{
    SmartSearchBar& bar = BuildBar("refresh-delay=\"30\"");
    ShowInWindow();
    bar.StartEditing();
    Type(bar.GetEditor(), "a");
    ASSERT_TRUE(PumpUntil([this] { return Announced(); }));
    mEvents.clear();
    Key(juce::KeyPress::backspaceKey);
    ASSERT_TRUE(PumpUntil([this] { return Announced(); }));
    EXPECT_EQ(Whats(), (std::vector<std::string>{"empty:1", "changed", "string:"}));

    // The slot on a box with text: the change and the slot both report it empty.
    bar.SetTextBoxText("bass");
    ASSERT_TRUE(PumpUntil([this] { return Find("string:bass") != nullptr; }));
    mEvents.clear();
    ui::SignalInfo slot;
    ASSERT_TRUE(bar.GetSlot("ClearSearchBar", slot));
    const auto clear = boost::any_cast<ui::SlotFunction<void()>>(slot.mObject);
    clear();
    EXPECT_EQ(bar.GetText(), "");
    ASSERT_TRUE(PumpUntil([this] { return Announced(); }));
    EXPECT_EQ(Whats(), (std::vector<std::string>{"empty:1", "empty:1", "changed", "string:"}));
    // On an empty box: once, and the empty search is still announced.
    mEvents.clear();
    clear();
    ASSERT_TRUE(PumpUntil([this] { return Announced(); }));
    EXPECT_EQ(Whats(), (std::vector<std::string>{"empty:1", "changed", "string:"}));
    // The same text again changes nothing and starts nothing.
    mEvents.clear();
    bar.SetTextBoxText("");
    Pump(100);
    EXPECT_TRUE(mEvents.empty());
}

TEST_F(SmartSearchBarTest, ReturnValidatesOnceThePendingSearchIsAnnounced)
{
    ASSERT_TRUE(BuildText(""));
    ProbeBar bar(mEvents);
    bar.setBounds(10, 10, 300, 30);
    mRoot->addAndMakeVisible(bar);
    Listen(bar);
    ShowInWindow();
    bar.StartEditing();
    Type(bar.GetEditor(), "keys");
    Pump(100);
    const std::int64_t returnAt = NowMs();
    Key(juce::KeyPress::returnKey);
    ASSERT_TRUE(PumpUntil([this] { return Find("validated") != nullptr; }));
    const std::vector<std::string> whats = Whats();
    const auto at = [&whats](const std::string& what) {
        return std::find(whats.begin(), whats.end(), what) - whats.begin();
    };
    EXPECT_LT(at("refreshed"), at("changed"));
    EXPECT_LT(at("changed"), at("string:keys"));
    EXPECT_LT(at("string:keys"), at("validated")) << "the search goes out before its validation";
    EXPECT_GE(Find("validated")->at - returnAt, 405 - kTimerJitterMs);
    EXPECT_EQ(std::count(whats.begin(), whats.end(), "validated"), 1);
    // The editor passes Return on to the bar, which was offered it already: one press, one handling.
    EXPECT_EQ(std::count(whats.begin(), whats.end(), "key:" + std::to_string(juce::KeyPress::returnKey)), 1);

    // Escape in the editor announces the text again, changed or not.
    bar.StartEditing();
    mEvents.clear();
    Key(juce::KeyPress::escapeKey);
    ASSERT_TRUE(PumpUntil([this] { return Find("string:keys") != nullptr; }));
    EXPECT_EQ(Whats(), (std::vector<std::string>{"key:" + std::to_string(juce::KeyPress::escapeKey), "empty:0",
                                                 "refreshed", "changed", "string:keys"}));
    mRoot->removeChildComponent(&bar);
}

TEST_F(SmartSearchBarTest, PastedTextKeepsOnlyNameCharacters)
{
    const std::string forty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    const struct
    {
        std::string pasted;
        std::string kept;
    } cases[] = {
        {"a/b*c", "abc"},
        {forty, forty.substr(0, 32)},
        {"'; DROP TABLE Packs; --", "' DROP TABLE Packs --"},
        {"100% under_score", "100 under_score"},
        {"Pad (Warm) {x} [y] & 'z'.-", "Pad (Warm) {x} [y] & 'z'.-"},
    };
    // A box of decimals of 5 at most still takes names of 32.
    SmartSearchBar& bar = BuildBar("data-type=\"dec\" max-length=\"5\" editable=\"0\"");
    ShowInWindow();
    EXPECT_TRUE(bar.IsEditable()) << "a search bar is always editable";
    for (const auto& c : cases)
    {
        bar.SetTextBoxText("");
        bar.StartEditing();
        bar.GetEditor().insertTextAtCaret(juce::String(c.pasted));
        EXPECT_EQ(bar.GetText(), c.kept) << c.pasted;
        EXPECT_EQ(bar.GetEditor().getText().toStdString(), c.kept) << c.pasted;
    }
}

TEST_F(SmartSearchBarTest, TheRefreshDelayComesFromTheElement)
{
    SmartSearchBar& bar = BuildBar("refresh-delay=\"20 * 3\"");
    EXPECT_EQ(bar.GetRefreshDelay(), 60);
    ShowInWindow();
    bar.StartEditing();
    Type(bar.GetEditor(), "x");
    const std::int64_t typed = NowMs();
    ASSERT_TRUE(PumpUntil([this] { return Announced(); }));
    EXPECT_GE(Find("changed")->at - typed, 60 - kTimerJitterMs);

    ExpectBuildError("<smartsearchbar title=\"Big\" refresh-delay=\"2147483648\"/>", "refresh-delay too big");
}
} // namespace smartsearchbartest
