#pragma once
// What the builder's tests share: the toolkit's message loop set up once per
// program (no display needed: components are never put on the desktop), a
// preset manager and a MIDI layout of the builder's faces, and a builder whose
// root is a plain component, to build GUI XML fixtures (data/<file>) and
// inspect the tree.

#include "DeclarativeUI/UIBuilder.h"

#include "../GuiToolkitEnvironment.h"
#include "../TestDataFolder.h"

#include "LogLinesCapture.h"
#include "Resources.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace buildertest
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

using guitest::ToolkitEnvironment;

using guitest::DataFolder;

class FakePresetManager : public ui::IUIPresetManager
{
public:
    bool GetSlotPreference(int slot, const std::string& key, std::string& value) override
    {
        const auto found = mPreferences.find({slot, key});
        if (found == mPreferences.end())
            return false;
        value = found->second;
        return true;
    }
    void SetSlotPreference(int slot, const std::string& key, const std::string& value, bool save) override
    {
        mPreferences[{slot, key}] = value;
        mSaves += save ? 1 : 0;
    }
    const std::vector<std::string>* GetInstrumentVariations() override
    {
        return mHasVariations ? &mVariations : nullptr;
    }
    bool IsSoundDesignerMode() override { return mSoundDesigner; }
    Quilvane::JuceQuilvaneLib::IUndoSystem* GetUndoSystem() override { return mUndoSystem; }
    void SetLoadingPreset(bool loading) override
    {
        mLoadingStates.push_back(loading);
        if (mOnLoadingPreset)
            mOnLoadingPreset(loading);
    }

    std::map<std::pair<int, std::string>, std::string> mPreferences;
    /** Each preset-loading state set, in order, and what a test runs then. */
    std::vector<bool> mLoadingStates;
    std::function<void(bool)> mOnLoadingPreset;
    /** The edit history the actions reach (none unless a test sets one). */
    Quilvane::JuceQuilvaneLib::IUndoSystem* mUndoSystem = nullptr;
    int mSaves = 0;
    bool mHasVariations = false;
    std::vector<std::string> mVariations;
    bool mSoundDesigner = false;
};

class FakeMidiLayout : public ui::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int channels, int controllers) override
    {
        return channels == mChannels && controllers == mControllers;
    }
    int mChannels = 16;
    int mControllers = 130;
};

/** A bad fixture and the text its build error must hold. */
struct BuildErrorCase
{
    const char* mFile;
    const char* mText;
};

/** A builder over a plain root component, with its resources folder set to
    the fixtures' folder and the builder's log categories captured. */
class BuilderFixture : public ::testing::Test
{
protected:
    BuilderFixture() : mLog({"gui", "init", "timing", "description", "internal"})
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(800, 600);
    }

    /** A new builder of the slot (the previous one is destroyed first). */
    ui::UIBuilder& MakeBuilder(int slot = 0)
    {
        mBuilder.reset();
        mBuilder = std::make_unique<ui::UIBuilder>(&mPresets, &mMidi, mRoot.get(), slot);
        return *mBuilder;
    }

    /** Builds data/<file> with a new builder; the build's answer. */
    bool Build(const std::string& file, int slot = 0)
    {
        MakeBuilder(slot);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }

    ui::SmartComponent* Find(const std::string& name) { return mBuilder->FindComponent(name); }

    /** Builds a bad fixture: the build fails and its error text holds the
        fault's text right after the file's name. */
    void ExpectBuildError(const char* file, const std::string& text)
    {
        EXPECT_FALSE(Build(file));
        EXPECT_NE(mBuilder->GetBuildError().find(std::string("[XML] Error on parse file ") + file + " : " + text),
                  std::string::npos)
            << mBuilder->GetBuildError();
    }

    testsupport::LogLinesCapture mLog;
    FakePresetManager mPresets;
    FakeMidiLayout mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
};
} // namespace buildertest
