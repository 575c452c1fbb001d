#pragma once
// The preset toolbar's fixture: real preset files and the database the
// browser controller fills from them, a preset manager that loads on the
// calling thread and tells its listeners and the controller as the plug-in's
// manager does, and the toolbar built from GUI XML by the real builder on a
// virtual X server.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserCoreTestSupport.h"
#include "../TestDataFolder.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLoader.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/gui/BrowserToolbarPreset.h"
#include "widgets/buttons/Button.h"

#include "ExternalTool.h"
#include "Resources.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <boost/any.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace toolbartest
{
using namespace browsertest;
using guitest::DataFolder;
namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** The shared preset manager as the editor sees it: every applied load is reported to the
    browser controller and the listeners, as the plug-in's manager reports it. */
class EditorPresetManager : public qj::BasicPresetManager, public ui::IUIPresetManager
{
public:
    bool GetSlotPreference(int, const std::string&, std::string&) override { return false; }
    void SetSlotPreference(int, const std::string&, const std::string&, bool) override {}
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return mSoundDesignMode; }
    bool IsSoundDesignMode() const override { return mSoundDesignMode; }
    bool IsSoundDesignFilePresent() const override { return mSoundDesignFilePresent; }
    bool IsValidatorMode() const override { return mValidatorMode; }
    void SetSoundDesignerMode(bool on) override { mSoundDesignMode = on; }
    void ShowNKS2Viewer() override { ++mNks2Requests; }
    PresetBrowserController* GetBrowserController() const override
    {
        return mBrowser != nullptr ? mBrowser->AsController() : nullptr;
    }
    void RequestPresetLoad(const qj::PresetToLoadInfo& request) override
    {
        mRequests.push_back(request);
        BasicPresetManager::RequestPresetLoad(request);
        // The plug-in's manager posts the end of a background load; here it is done already.
        if (request.mAsync != 0 && mBrowser != nullptr)
            NotifyBrowserPresetLoaded(request.mSlot != 0);
    }
    void NotifyBrowserPresetLoaded(bool slot) override
    {
        if (mBrowser != nullptr)
            mBrowser->Stepping().NotifyPresetLoaded(slot);
        DeliverMessage(1);
    }

    void InstallLoader(std::unique_ptr<qj::PresetLoader> loader) { SetPresetLoader(std::move(loader)); }

    IBrowserCore* mBrowser = nullptr;
    std::vector<qj::PresetToLoadInfo> mRequests;
    /** The sound-design marker file and mode, as the test sets them. */
    bool mSoundDesignFilePresent = false;
    bool mSoundDesignMode = false;
    bool mValidatorMode = false;
    int mNks2Requests = 0;
};

/** A loader whose in-progress mark the test sets. */
class BusyLoader : public qj::PresetLoader
{
public:
    using PresetLoader::PresetLoader;
    void SetBusy(bool busy) { mLoadInProgress = busy; }
};

class NoMidi : public ui::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int, int) override { return true; }
};

/** Records what a toolbar's signal sends. */
template <class Signature>
class SignalLog;

template <>
class SignalLog<void()>
{
public:
    SignalLog(ui::Signals& owner, const std::string& name)
    {
        ui::SignalInfo info;
        if (!owner.GetSignal(name, info))
            throw std::runtime_error("no signal " + name);
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([this] { ++mCount; });
    }
    int mCount = 0;
};

template <class Argument>
class SignalLog<void(Argument)>
{
public:
    SignalLog(ui::Signals& owner, const std::string& name)
    {
        ui::SignalInfo info;
        if (!owner.GetSignal(name, info))
            throw std::runtime_error("no signal " + name);
        boost::any_cast<ui::SignalOf<void(Argument)>*>(info.mObject)->connect([this](Argument value) {
            mValues.emplace_back(value);
        });
    }
    std::vector<std::decay_t<Argument>> mValues;
};

/** The user's data folder moved to `<folder>/data-home` (where the mode marker files
    live) while it exists; the one before comes back when it goes. */
class OwnDataHome
{
public:
    explicit OwnDataHome(const std::string& folder) : mFolder(folder + "/data-home")
    {
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            mBefore = data;
        std::filesystem::create_directories(mFolder + "/Quilvane");
        ::setenv("XDG_DATA_HOME", mFolder.c_str(), 1);
    }
    ~OwnDataHome()
    {
        if (mBefore)
            ::setenv("XDG_DATA_HOME", mBefore->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    OwnDataHome(const OwnDataHome&) = delete;
    OwnDataHome& operator=(const OwnDataHome&) = delete;

    const std::string& Folder() const { return mFolder; }

private:
    std::string mFolder;
    std::optional<std::string> mBefore;
};

/** Four presets in the browser's order: Alpha, Beta, Gamma (factory), Omega (user). */
class ToolbarFixture : public MessageManagerTest
{
protected:
    ToolbarFixture() : mFolder(testsupport::FreshScratchFolder("preset-toolbar"))
    {
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Alpha");
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Beta");
        WritePreset(mFolder, "Orvella/Factory", "Tidal Glass", "Gamma");
        mUser = WritePreset(mFolder, "Orvella/User", "My Bank", "Omega", {"Someone", "Pad", "Evolving Pad", false, {}});
        mManager.mPresetsFolder = mFolder;
        mDatabase = mFolder + "/db.db3";
        mBrowser = MakeController(mDatabase, &mManager);
        mManager.mBrowser = mBrowser.get();
        mBrowser->Initialize(true, false, false);
        mBrowser->RunFilterQuery(true, true);
    }
    ~ToolbarFixture() override
    {
        mBuilder.reset();
        mRoot.reset();
        mManager.mBrowser = nullptr;
    }

    /** Builds a fixture of the data folder into a root of 800 x 600 for the slot. */
    bool Build(const std::string& file, int slot = 0)
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(800, 600);
        mBuilder = std::make_unique<ui::UIBuilder>(&mManager, &mMidi, mRoot.get(), slot);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }

    qj::BrowserToolbarPreset& Toolbar()
    {
        auto* toolbar = dynamic_cast<qj::BrowserToolbarPreset*>(mBuilder->FindComponent("Toolbar"));
        if (toolbar == nullptr)
            throw std::runtime_error("no toolbar was built");
        return *toolbar;
    }
    std::string NameShown() { return Toolbar().mPresetNameButton->GetText(); }
    /** Loads a result row as the browser does and reports it. */
    void LoadRow(int row) { ASSERT_TRUE(mBrowser->Stepping().LoadPresetAtIndex(row)); }

    std::string mFolder;
    std::string mDatabase;
    fs::path mUser;
    EditorPresetManager mManager;
    std::unique_ptr<IBrowserCore> mBrowser;
    NoMidi mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
};

/** The X server's own view of the desktop: a window of that title at that
    size is on the screen (`xwininfo -root -tree`), the message loop pumped
    while the window manager places it. A missing xwininfo fails the test under
    CI and leaves the check out elsewhere. */
inline void ExpectXWindowOfSize(const std::string& title, int width, int height)
{
    if (!testsupport::ToolToCheckWith("xwininfo"))
        return;
    const std::string quoted = "\"" + title + "\"";
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "+";
    bool shown = false;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        const std::string tree = testsupport::CommandOutput("xwininfo -root -tree");
        for (std::size_t at = tree.find(quoted); at != std::string::npos && !shown; at = tree.find(quoted, at + 1))
            shown = tree.substr(at, tree.find('\n', at) - at).find(size) != std::string::npos;
    }
    EXPECT_TRUE(shown) << title << " at " << size << " in:\n" << testsupport::CommandOutput("xwininfo -root -tree");
}
} // namespace toolbartest
