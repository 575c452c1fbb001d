// The undo widgets over the controller's real undo system, in a window on a
// virtual X server: the history list shows "Initial State" and one row per
// transaction with the current one selected, and a click on a row moves the
// history there; the display enables its Undo and Redo buttons as the history
// allows, names their transactions in the tooltips and undoes on a click.

#include "../../../basictools/tests/BareXServer.h"
#include "../UndoTestSupport.h"

#include "Undo/UndoSystem.h"
#include "CException.h"
#include "widgets/buttons/Button.h"
#include "widgets/lists/UndoDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane::WrapperLib;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::IUndoSystem;
using Quilvane::JuceQuilvaneLib::IUndoSystemGetter;
using Quilvane::JuceQuilvaneLib::SResultListInfos;
using Quilvane::JuceQuilvaneLib::UndoSystemDisplay;
using Quilvane::JuceQuilvaneLib::UndoSystemDisplayList;

/** The controller's face to its undo system, as the widgets reach it. */
class Getter : public IUndoSystemGetter
{
public:
    explicit Getter(UndoSystem& system) : mSystem(system) {}
    void AddUndoSystemListener(IUndoSystem::Listener* listener) override { ListenersOf(mSystem).insert(listener); }
    void RemoveUndoSystemListener(IUndoSystem::Listener* listener) override { ListenersOf(mSystem).erase(listener); }
    IUndoSystem* GetUndoSystem() override { return &mSystem; }

private:
    UndoSystem& mSystem;
};

SResultListInfos Style()
{
    SResultListInfos infos;
    infos.mFontSize = 12.0f;
    infos.mRowHeight = 20.0f;
    infos.mBgActiveColour = juce::Colour(0xFF0000C0);
    infos.mBgHoverColour = juce::Colour(0xFF404040);
    infos.mTextActiveColour = juce::Colours::white;
    infos.mTextHoverColour = juce::Colours::white;
    infos.mTextGreyColour = juce::Colours::grey;
    infos.mFillColour = juce::Colours::black;
    return infos;
}

class UndoDisplayTest : public undotest::MessageLoopTest
{
protected:
    UndoDisplayTest()
    {
        mWindow.setBounds(0, 0, 400, 300);
        mWindow.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mWindow.setVisible(true);
    }
    ~UndoDisplayTest() override { mWindow.removeFromDesktop(); }

    /** A parameter edit of its own transaction. */
    void Edit(const std::string& parameter, int to)
    {
        const int from = mValues[parameter];
        mValues[parameter] = to;
        auto* values = &mValues;
        mUndo.BeginTransaction("", true);
        mUndo.AddChange(
            [values, parameter, to] {
                (*values)[parameter] = to;
                return true;
            },
            [values, parameter, from] {
                (*values)[parameter] = from;
                return true;
            },
            parameter + " : " + std::to_string(from) + " > " + std::to_string(to));
        mUndo.EndTransaction(false);
    }

    void Click(juce::Component& component, juce::Point<int> at)
    {
        juce::ComponentPeer& peer = *mWindow.getPeer();
        const auto position = mWindow.getLocalPoint(&component, at).toFloat();
        mTime += 1000;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                              juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                              juce::MouseInputSource::defaultOrientation, mTime);
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime + 10);
    }

    void Settle()
    {
        PumpUntil([this] { return !mUndo.IsBusy(); });
        ASSERT_FALSE(mUndo.IsBusy());
    }

    std::vector<std::string> Rows(UndoSystemDisplayList& list)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < list.GetNumRows(); ++row)
            rows.push_back(list.GetCellText(row, 0));
        return rows;
    }

    std::unique_ptr<UndoSystemDisplayList> MakeList()
    {
        auto list = std::make_unique<UndoSystemDisplayList>("History", Style(), &mGetter, true);
        mWindow.addAndMakeVisible(*list);
        list->setBounds(10, 10, 200, 20);
        list->UpdateAfterChildrenLoading();
        return list;
    }

    std::map<std::string, int> mValues;
    UndoSystem mUndo;
    Getter mGetter{mUndo};
    juce::Component mWindow;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};

TEST_F(UndoDisplayTest, TheListShowsEveryStateAndAClickMovesThere)
{
    auto list = MakeList();
    EXPECT_EQ(Rows(*list), std::vector<std::string>{"Initial State"});
    EXPECT_EQ(list->GetSelection(), std::vector<int>{0});

    Edit("Cutoff", 1);
    Edit("Resonance", 2);
    Edit("Drive", 3);
    const std::vector<std::string> expected = {"Initial State", "Cutoff : 0 > 1", "Resonance : 0 > 2", "Drive : 0 > 3"};
    EXPECT_EQ(Rows(*list), expected);
    EXPECT_EQ(list->GetSelection(), std::vector<int>{3});
    // Exactly as tall as its rows.
    EXPECT_EQ(list->getHeight(), 4 * 20);

    Click(*list, {50, 30});
    Settle();
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);
    EXPECT_EQ(list->GetSelection(), std::vector<int>{1});
    EXPECT_EQ(mValues["Cutoff"], 1);
    EXPECT_EQ(mValues["Resonance"], 0);
    EXPECT_EQ(mValues["Drive"], 0);

    Click(*list, {50, 5});
    Settle();
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 0);
    EXPECT_EQ(mValues["Cutoff"], 0);
    // Undone transactions stay listed, for redo.
    EXPECT_EQ(Rows(*list).size(), 4u);
}

TEST_F(UndoDisplayTest, TheSelectedRowIsDrawnInTheActiveColour)
{
    auto list = MakeList();
    Edit("Cutoff", 1);
    const juce::Image image = list->createComponentSnapshot(list->getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(195, 25), juce::Colour(0xFF0000C0));
    EXPECT_EQ(image.getPixelAt(195, 5), juce::Colours::black);
}

TEST_F(UndoDisplayTest, TheButtonsFollowTheHistoryAndUndoOnAClick)
{
    UndoSystemDisplay display("UndoBar", &mGetter, 150);
    mWindow.addAndMakeVisible(display);
    display.setBounds(0, 200, 300, 40);
    std::vector<std::unique_ptr<Button>> buttons;
    for (const char* name : {"Undo", "Redo", "ShowHistory"})
    {
        auto button = std::make_unique<Button>(name, false);
        // A button takes clicks where it paints.
        button->GetDrawable().GetBackground().SetColour(juce::Colours::darkgrey);
        display.addAndMakeVisible(*button);
        button->setBounds(static_cast<int>(buttons.size()) * 100, 0, 90, 40);
        display.AddChildEntry(button.get());
        buttons.push_back(std::move(button));
    }
    display.UpdateAfterChildrenLoading();
    Button& undo = *buttons[0];
    Button& redo = *buttons[1];
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());
    EXPECT_EQ(undo.GetTooltip().GetText(), "Undo");
    EXPECT_EQ(redo.GetTooltip().GetText(), "Redo");

    Edit("A", 1);
    Edit("B", 2);
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_FALSE(redo.isEnabled());
    EXPECT_EQ(undo.GetTooltip().GetText(), "Undo \"B : 0 > 2\"");

    Click(undo, {45, 20});
    Settle();
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 1);
    EXPECT_FALSE(undo.GetToggleState());
    EXPECT_EQ(undo.GetTooltip().GetText(), "Undo \"A : 0 > 1\"");
    EXPECT_TRUE(redo.isEnabled());
    EXPECT_EQ(redo.GetTooltip().GetText(), "Redo \"B : 0 > 2\"");

    Click(redo, {45, 20});
    Settle();
    EXPECT_EQ(mUndo.GetCurrentTransactionNumber(), 2);
    EXPECT_EQ(mValues["B"], 2);
    buttons.clear();
}

TEST_F(UndoDisplayTest, LongTooltipsAreCutAtTheirMaximum)
{
    const UndoSystemDisplay standard("A", &mGetter, 150);
    EXPECT_EQ(standard.Shorten(std::string(149, 'x')), std::string(149, 'x'));
    EXPECT_EQ(standard.Shorten(std::string(150, 'x')), std::string(147, 'x') + "...");
    const UndoSystemDisplay tight("B", &mGetter, 5);
    EXPECT_EQ(tight.Shorten("Undo \"A\""), "Und...");
    EXPECT_EQ(tight.Shorten("Undo"), "Undo");
    const UndoSystemDisplay negative("C", &mGetter, -4);
    EXPECT_EQ(negative.Shorten(""), "...");
}

TEST_F(UndoDisplayTest, ADisplayWithoutItsButtonsIsABuildError)
{
    UndoSystemDisplay display("Bare", &mGetter, 150);
    EXPECT_THROW(display.UpdateAfterChildrenLoading(), Quilvane::CException);
}
} // namespace
