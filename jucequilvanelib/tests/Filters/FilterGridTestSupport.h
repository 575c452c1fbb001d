#pragma once
// What the filter grid tests share: a builder over a root of 600 x 400 that
// builds a GUI XML fixture (data/<file>), shows it in a window of a virtual X
// server where pointer and key events reach it, and reaches a grid's named
// signals and slots the way the GUI XML's connections do.

#include "../Builder/BuilderTestSupport.h"

#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/gui/EditableButton.h"
#include "PresetBrowser/gui/SimpleFilledComponent.h"

#include <boost/any.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gridtest
{
using namespace buildertest;
namespace qj = Quilvane::JuceQuilvaneLib;

/** Everything a grid emitted, as "Signal(args)" lines in order. */
struct SignalLog
{
    std::vector<std::string> mLines;
    std::vector<std::string> With(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : mLines)
            if (line.rfind(prefix + "(", 0) == 0)
                found.push_back(line);
        return found;
    }
    std::string Last(const std::string& prefix) const
    {
        const std::vector<std::string> found = With(prefix);
        return found.empty() ? std::string() : found.back();
    }
};

class GridFixture : public ::testing::Test
{
public:
    /** A build outside a fixture, for fixtures that must fail. */
    struct BuildErrorProbe
    {
        BuildErrorProbe() : mRoot("root")
        {
            Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
            mRoot.setSize(600, 400);
        }
        bool Build(const std::string& file)
        {
            mBuilder = std::make_unique<ui::UIBuilder>(&mPresets, &mMidi, &mRoot, 0);
            return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
        }
        std::string Error() const { return mBuilder->GetBuildError(); }

        testsupport::LogLinesCapture mLog{{"gui", "init", "description"}};
        FakePresetManager mPresets;
        FakeMidiLayout mMidi;
        ui::SmartComponent mRoot;
        std::unique_ptr<ui::UIBuilder> mBuilder;
    };

protected:
    GridFixture() : mLog({"gui", "init", "description"})
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(600, 400);
    }
    ~GridFixture() override
    {
        if (mRoot != nullptr && mRoot->isOnDesktop())
            mRoot->removeFromDesktop();
        mBuilder.reset();
        mRoot.reset();
    }

    bool Build(const std::string& file)
    {
        mBuilder = std::make_unique<ui::UIBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }

    template <class T = qj::SimpleFilledComponent>
    T& Grid(const std::string& name)
    {
        auto* grid = dynamic_cast<T*>(mBuilder->FindComponent(name));
        EXPECT_NE(grid, nullptr) << name;
        if (grid == nullptr)
            throw std::runtime_error("no grid " + name);
        return *grid;
    }

    /** Records the grid's signals of every kind into the fixture's log. */
    void Listen(ui::SmartComponent& grid) { Listen(grid, mSignalLog); }
    /** The same into a log that outlives the grid. */
    static void Listen(ui::SmartComponent& grid, SignalLog& log)
    {
        ui::SignalInfo info;
        for (const char* name : {"SelectedNames", "ElementClickedString", "UpdateListenersColor", "ComponentChanged"})
            if (grid.GetSignal(name, info))
                boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)
                    ->connect([&log, name](const std::string& text) {
                        log.mLines.push_back(std::string(name) + "(" + text + ")");
                    });
        for (const char* name : {"ElementClicked", "LastAdditionalElementClicked", "Reorganized"})
            if (grid.GetSignal(name, info))
                boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&log, name] {
                    log.mLines.push_back(std::string(name) + "()");
                });
        for (const char* name : {"IsEmpty", "DisablePrevious", "DisableNext", "HideSeeAll"})
            if (grid.GetSignal(name, info))
                boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&log, name](int value) {
                    log.mLines.push_back(std::string(name) + "(" + std::to_string(value) + ")");
                });
        if (grid.GetSignal("AddOrRemoveNames", info))
            boost::any_cast<ui::SignalOf<void(const std::string&, int)>*>(info.mObject)
                ->connect([&log](const std::string& name, int on) {
                    log.mLines.push_back("AddOrRemoveNames(" + name + "," + std::to_string(on) + ")");
                });
    }

    /** Calls a named slot as a connection would. */
    static void Slot(ui::SmartComponent& grid, const std::string& name)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(grid.GetSlot(name, info)) << name;
        boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    }
    static void Slot(ui::SmartComponent& grid, const std::string& name, const std::string& text)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(grid.GetSlot(name, info)) << name;
        boost::any_cast<ui::SlotFunction<void(const std::string&)>>(info.mObject)(text);
    }
    static void Slot(ui::SmartComponent& grid, const std::string& name, int value)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(grid.GetSlot(name, info)) << name;
        boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject)(value);
    }

    /** Puts the root in a window of its own, where pointer and key events reach it. */
    juce::ComponentPeer& ShowInWindow()
    {
        mRoot->setTopLeftPosition(0, 0);
        mRoot->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mRoot->setVisible(true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        return *mRoot->getPeer();
    }

    /** A press and release of the left button in the middle of the component. */
    void Click(juce::Component& component, juce::ModifierKeys extra = {})
    {
        juce::ComponentPeer& peer = *mRoot->getPeer();
        const juce::Point<float> centre =
            mRoot->getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
        mTime += 20;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre,
                              extra.withFlags(juce::ModifierKeys::leftButtonModifier),
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
        mTime += 20;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre, extra,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
        mTime += 400;
        // Far from the component, so that the next click is not a double click.
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {599.0f, 399.0f}, {},
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
    }

    /** Runs the message loop a little: focus changes reach their listeners asynchronously. */
    static void Pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }

    /** A key press delivered to the focused component and up its parents, as
        the window would; the loop then runs so that focus changes arrive. */
    static bool Key(int code, juce::ModifierKeys mods = {})
    {
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        const juce::KeyPress key(code, mods, 0);
        bool taken = false;
        for (juce::Component* c = focused; c != nullptr && !taken; c = c->getParentComponent())
            taken = c->keyPressed(key);
        Pump();
        return taken;
    }

    static std::vector<std::string> Texts(const qj::SimpleFilledComponent& grid)
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < grid.GetShownCount(); ++i)
            texts.push_back(grid.GetItem(i)->GetFullText());
        return texts;
    }

    testsupport::LogLinesCapture mLog;
    /** Outlives the grids, which may still emit while they go. */
    SignalLog mSignalLog;
    FakePresetManager mPresets;
    FakeMidiLayout mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};

/** The browser view over the built GUI: the named grids, and what the grids asked of it. */
class GridsBrowserView : public qj::IPresetBrowserView
{
public:
    explicit GridsBrowserView(ui::UIBuilder& builder) : mBuilder(builder) {}
    void RefreshResults(bool) override { ++mRefreshes; }
    void SelectRow(std::int32_t, bool) override {}
    std::vector<std::int32_t> GetSelectedRows() const override { return {}; }
    qj::FilterView* FindFilterView(const std::string& name) const override
    {
        return dynamic_cast<qj::FilterView*>(mBuilder.FindComponent(name));
    }
    void CloseFilterPanels() override { mCalls.push_back("CloseFilterPanels"); }
    void ShowHideResultButton(std::int32_t open) override
    {
        mCalls.push_back("ShowHideResultButton(" + std::to_string(open) + ")");
    }
    void FocusResultList() override { mCalls.push_back("FocusResultList"); }
    bool FocusSearchBar(bool editing) override
    {
        mCalls.push_back(std::string("FocusSearchBar(") + (editing ? "edit" : "focus") + ")");
        return true;
    }

    ui::UIBuilder& mBuilder;
    int mRefreshes = 0;
    std::vector<std::string> mCalls;
};
} // namespace gridtest
