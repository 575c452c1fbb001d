#pragma once
// The search bars' fixture: a preset database filled by the browser's own
// scan from preset files written with the real preset archive, a browser
// view holding a preset result list, GUI XML written by the test and built
// into a window on the virtual X server, and helpers that type, press keys
// and run the message loop until something happens.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserCoreTestSupport.h"
#include "EditorManagerTestSupport.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLoader.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/BrowserViewState.h"
#include "widgets/lists/ResultList.h"

#include "LogLinesCapture.h"
#include "Resources.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace searchbartest
{
using namespace browsertest;
namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** The toolkit's timer service may call back a few milliseconds before the interval is over. */
constexpr std::int64_t kTimerJitterMs = 15;

/** The editor's preset manager recording the preset files the browser asks it to load. */
class RecordingManager : public EditorPresetManager
{
public:
    void RequestPresetLoad(const qj::PresetToLoadInfo& request) override { mLoadedPaths.push_back(request.mPath); }
    std::vector<std::string> mLoadedPaths;
};

/** The result rows of the controller, by preset name. */
class ControllerRows : public qj::ISRows
{
public:
    explicit ControllerRows(qj::IBrowserCore& controller) : mController(controller) {}
    int GetNumRows() const override { return static_cast<int>(mController.GetModel().mRows.size()); }
    std::string GetCellText(int row, int /*column*/) const override
    {
        return row >= 0 && row < GetNumRows() ? mController.GetModel().mRows[static_cast<std::size_t>(row)].mId.name
                                              : std::string();
    }

private:
    qj::IBrowserCore& mController;
};

/** The browser panel as far as the search bar uses it: a view with the result list "PRL Body". */
class BrowserView : public ui::SmartComponent, public qj::IPresetBrowserView
{
public:
    explicit BrowserView(qj::IBrowserCore& controller)
        : SmartComponent("Preset Browser"), mRows(controller), mList("PRL Body", qj::SResultListInfos(), mRows, "")
    {
        setSize(300, 200);
        mList.setBounds(0, 0, 300, 200);
        mList.setWantsKeyboardFocus(true);
        addAndMakeVisible(mList);
        AddChildEntry(&mList);
    }
    void RefreshResults(bool) override {}
    void SelectRow(std::int32_t, bool) override {}
    std::vector<std::int32_t> GetSelectedRows() const override { return {}; }

    ControllerRows mRows;
    qj::ResultList mList;
};

/** The steady clock in milliseconds. */
inline std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class SearchBarFixture : public ::testing::Test
{
protected:
    SearchBarFixture() : mLog({"gui", "database"}), mFolder(testsupport::FreshScratchFolder("search-bar"))
    {
        testsupport::CreateWindowManagerAtoms();
    }
    ~SearchBarFixture() override
    {
        if (mRoot != nullptr && mRoot->isOnDesktop())
            mRoot->removeFromDesktop();
        mBuilder.reset();
        mRoot.reset();
        mView.reset();
        mManager.mBrowser = nullptr;
    }

    /** One preset file of the product in <folder>/Orvella/<Factory|User>/<bank>/<name>. */
    void Preset(const std::string& bank, const std::string& name, const std::string& type, const std::string& subtype,
                std::map<std::string, std::vector<std::string>> characteristics = {})
    {
        PresetTraits traits;
        traits.type = type;
        traits.subtype = subtype;
        traits.characteristics = std::move(characteristics);
        WritePreset(mFolder, "Orvella/Factory", bank, name, traits);
    }

    /** Fills the database from the preset files and runs the browser's query. */
    void FillDatabase()
    {
        mBrowser = MakeController(Database(), &mManager);
        mManager.mBrowser = mBrowser.get();
        mBrowser->Initialize(true, false, false);
        mView = std::make_unique<BrowserView>(*mBrowser);
        mBrowser->View().SetBrowserView(mView.get());
        mBrowser->RunFilterQuery(true, true);
    }
    std::string Database() const { return mFolder + "/db.db3"; }
    /** The names of the presets the browser asked to load, in order (by their result rows). */
    std::vector<std::string> LoadedNames() const
    {
        std::vector<std::string> names;
        for (const std::string& path : mManager.mLoadedPaths)
            for (const qj::PresetBrowserModel::ResultRow& row : mBrowser->GetModel().mRows)
                if (row.mFilePath == path)
                    names.push_back(row.mId.name);
        return names;
    }

    /** Builds components given as GUI XML text inside an 800 x 600 root. */
    bool BuildText(const std::string& components)
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mFolder + "/");
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(800, 600);
        mBuilder = std::make_unique<ui::UIBuilder>(&mManager, &mMidi, mRoot.get(), 0);
        const std::string file = mFolder + "/gui.xml";
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><components w=\"800\" h=\"600\">"
                            << components << "</components></rootnode>\n";
        return mBuilder->BuildUI(file, "", "", true, nullptr);
    }
    void ExpectBuildError(const std::string& components, const std::string& text)
    {
        EXPECT_FALSE(BuildText(components)) << components;
        EXPECT_NE(mBuilder->GetBuildError().find(text), std::string::npos)
            << mBuilder->GetBuildError() << "\nwanted: " << text;
    }
    template <class T>
    T& Built(const std::string& name)
    {
        auto* widget = dynamic_cast<T*>(mBuilder->FindComponent(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    /** Puts the root (and the browser view under it) in a window that takes the keyboard focus,
        where keys and the pointer reach them. */
    juce::ComponentPeer& ShowInWindow()
    {
        if (mView != nullptr)
        {
            mView->setTopLeftPosition(0, 400);
            mRoot->addAndMakeVisible(*mView);
        }
        mRoot->setTopLeftPosition(0, 0);
        mRoot->addToDesktop(0);
        mRoot->setVisible(true);
        Pump(50);
        juce::ComponentPeer& peer = *mRoot->getPeer();
        peer.grabFocus();
        EXPECT_TRUE(PumpUntil([&peer] { return peer.isFocused(); }));
        return peer;
    }

    static void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }
    /** Runs the message loop until `done` holds or 3 s have passed; answers `done()`. */
    static bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            Pump(5);
        return done();
    }

    /** A key press as the window's peer delivers it to the focused component. */
    void Key(int code, juce::ModifierKeys modifiers = {})
    {
        juce::ComponentPeer* peer = mRoot->getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleKeyPress(juce::KeyPress(code, modifiers, 0));
    }
    /** A click (press and release) of the left button at a point of the window. */
    void Click(juce::Point<float> position)
    {
        juce::ComponentPeer* peer = mRoot->getPeer();
        ASSERT_NE(peer, nullptr);
        for (const bool down : {true, false})
        {
            mTime += 20;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                                   down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   mTime);
        }
        Pump(20);
    }
    /** Text typed into the focused editor, one character at a time. */
    static void Type(juce::TextEditor& editor, const std::string& text)
    {
        for (const char c : text)
            editor.insertTextAtCaret(juce::String::charToString(static_cast<juce::juce_wchar>(c)));
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    testsupport::LogLinesCapture mLog;
    std::string mFolder;
    RecordingManager mManager;
    std::unique_ptr<qj::IBrowserCore> mBrowser;
    std::unique_ptr<BrowserView> mView;
    NoMidi mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};
} // namespace searchbartest
