#pragma once
// What the multi loader's tests share: preset files on disk written with the
// real archive and filled into a preset database, a preset manager that loads
// singles into voices from those files and keeps each voice's parameter
// values, an edit history that runs its undo steps, and a GUI XML build of
// the loader on a virtual X server.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserCoreTestSupport.h"
#include "../TestDataFolder.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/gui/PresetSavePopup.h"

#include "LogLinesCapture.h"
#include "Resources.h"

#include <boost/filesystem/path.hpp>
#include <boost/any.hpp>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace multiloadertest
{
using namespace browsertest;
using guitest::DataFolder;
namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using qj::PresetDataId;

/** An edit history: each change outside a transaction is one entry; undo runs an entry's
    undo callables newest first, redo its redo callables oldest first. */
class TestUndo : public qj::IUndoSystem
{
public:
    struct Entry
    {
        std::string name;
        std::vector<std::pair<std::function<bool()>, std::function<bool()>>> changes;
    };

    void AddChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& description) override
    {
        if (!mOpen)
        {
            mRedo.clear();
            mDone.push_back({description, {}});
        }
        mDone.back().changes.emplace_back(std::move(redo), std::move(undo));
    }
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    std::int32_t GetCurrentTransactionNumber() const override { return static_cast<std::int32_t>(mDone.size()); }
    std::size_t GetTransactionCount() const override { return mDone.size() + mRedo.size(); }
    std::string GetTransactionName(std::int32_t number) const override
    {
        return number >= 1 && static_cast<std::size_t>(number) <= mDone.size() ? mDone[number - 1].name : "";
    }
    bool Undo() override
    {
        if (mDone.empty())
            return false;
        Entry entry = std::move(mDone.back());
        mDone.pop_back();
        mBusy = true;
        for (auto change = entry.changes.rbegin(); change != entry.changes.rend(); ++change)
            change->second();
        mBusy = false;
        mRedo.push_back(std::move(entry));
        return true;
    }
    bool CanUndo() const override { return !mDone.empty(); }
    bool Redo() override
    {
        if (mRedo.empty())
            return false;
        Entry entry = std::move(mRedo.back());
        mRedo.pop_back();
        mBusy = true;
        for (auto& change : entry.changes)
            change.first();
        mBusy = false;
        mDone.push_back(std::move(entry));
        return true;
    }
    bool CanRedo() const override { return !mRedo.empty(); }
    bool IsBusy() const override { return mBusy; }
    void Clear() override
    {
        mDone.clear();
        mRedo.clear();
    }
    void SetCurrentTransactionNumber(std::int32_t) override {}
    void BeginTransaction(const std::string& name, bool) override
    {
        mRedo.clear();
        mDone.push_back({name, {}});
        mOpen = true;
    }
    void EndTransaction(bool) override
    {
        mOpen = false;
        // A transaction that recorded nothing is no step of the history.
        if (!mDone.empty() && mDone.back().changes.empty())
            mDone.pop_back();
    }
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override { mOpen = true; }
    void RestartGroupingTime() override {}
    bool IsTransactionOpen() const override { return mOpen; }
    bool HasFreshTransactionName() const override { return false; }
    bool WouldStartNewTransaction() const override { return !mOpen; }
    void SetTransactionUndoOrder(bool) override {}

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Entry& entry : mDone)
            names.push_back(entry.name);
        return names;
    }

    std::vector<Entry> mDone;
    std::vector<Entry> mRedo;
    bool mOpen = false;
    bool mBusy = false;
};

/** Voice v's parameters are the ids 10 v + 10 and 10 v + 11; applying one is recorded. */
class VoiceParamWrapper : public qj::BasicPresetParamWrapper
{
public:
    std::vector<std::uint32_t> GetPartParameterIds(std::int32_t, std::int32_t) override { return {10, 11, 20, 21, 30}; }
    std::int32_t GetParameterGroup(std::uint32_t id) override { return static_cast<std::int32_t>(id / 10) - 1; }
    void ApplyParameterFromPreset(qj::PresetData& preset, std::uint32_t id, std::int32_t) override
    {
        mApplied.push_back(id);
        mAppliedFromEmpty = mAppliedFromEmpty && preset.values.empty();
    }

    std::vector<std::uint32_t> mApplied;
    bool mAppliedFromEmpty = true;
};

/** The shared preset manager: singles are read from the preset files, their values become
    the voice's parameters (an undoable change, as the controller records it). */
class MultiPresetManager : public qj::BasicPresetManager, public ui::IUIPresetManager
{
public:
    explicit MultiPresetManager(qj::IPresetParamWrapper* wrapper) : BasicPresetManager(wrapper) {}

    bool GetSlotPreference(int, const std::string&, std::string&) override { return false; }
    void SetSlotPreference(int, const std::string&, const std::string&, bool) override {}
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }
    qj::IUndoSystem* GetUndoSystem() override { return &mUndo; }
    qj::PresetBrowserController* GetBrowserController() const override
    {
        return mBrowser != nullptr ? mBrowser->AsController() : nullptr;
    }

    /** The file of a single: the factory folder first, then the user folder. */
    fs::path FileOf(const PresetDataId& id) const
    {
        const fs::path factory = fs::path(mFolder) / "Orvella/Factory" / id.packName / id.name;
        return fs::exists(factory) ? factory : fs::path(mFolder) / "Orvella/User" / id.packName / id.name;
    }

    bool LoadSingleIntoSlot(const PresetDataId& single, std::int32_t part, std::int32_t voice) override
    {
        qj::PresetData record;
        if (!qj::ReadPresetFile(record, FileOf(single).string(), 0))
            return false;
        mLoads.push_back(single.name + " part " + std::to_string(part) + " -> voice " + std::to_string(voice));
        const std::map<std::string, float> before = mVoiceValues[voice];
        mVoiceValues[voice] = record.values;
        mUndo.AddChange(
            [this, voice, after = record.values] {
                mVoiceValues[voice] = after;
                return true;
            },
            [this, voice, before] {
                mVoiceValues[voice] = before;
                return true;
            },
            "Single " + std::to_string(voice + 1) + " Load : " + single.name);
        qj::PresetData current = GetCurrentPresetData();
        if (static_cast<std::size_t>(voice) < current.parts.size())
            current.parts[static_cast<std::size_t>(voice)] = record.id;
        SetCurrentPresetData(current);
        return true;
    }
    bool LoadPresetIntoSlot(qj::IPresetParamWrapper&, std::int32_t source, std::int32_t target,
                            std::int32_t part) override
    {
        mCopies.push_back(std::to_string(source) + " -> " + std::to_string(target) + " part " + std::to_string(part));
        mVoiceValues[target] = mVoiceValues[source];
        return true;
    }
    qj::PresetData ReadPartPresetData(qj::IPresetParamWrapper&, std::int32_t voice, std::int32_t) override
    {
        qj::PresetData record;
        record.values = mVoiceValues[voice];
        return record;
    }
    bool SaveToFileFromFullPath(qj::PresetData& preset, std::int32_t, bool, std::int32_t) override
    {
        const fs::path path = fs::path(mFolder) / "Orvella/User" / preset.id.packName / preset.id.name;
        fs::create_directories(path.parent_path());
        return qj::WritePresetFile(path.string(), preset);
    }
    void SetPresetLoading(bool loading, std::int32_t part) override
    {
        mLoading.push_back(std::string(loading ? "on " : "off ") + std::to_string(part));
    }

    std::string mFolder;
    IBrowserCore* mBrowser = nullptr;
    TestUndo mUndo;
    std::map<std::int32_t, std::map<std::string, float>> mVoiceValues;
    std::vector<std::string> mLoads;
    std::vector<std::string> mCopies;
    std::vector<std::string> mLoading;
};

class NoMidi : public ui::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int, int) override { return true; }
};

/** The save popup without its form: the loader's tests only see what it is
    asked to save and whether it shows. */
class BareSavePopup : public qj::PresetSavePopup
{
public:
    using PresetSavePopup::PresetSavePopup;
    void InitAfterAllGUILoaded(ui::SShared& /*shared*/) override {}
};

/** The save popup the GUI XML places under the tag "test-save-popup", over
    the builder's preset manager. */
inline std::unique_ptr<ui::SmartComponent> MakeSavePopup(const std::string& name, ui::IUIPresetManager* presets)
{
    auto* manager = dynamic_cast<qj::IPresetManager*>(presets);
    if (manager == nullptr)
        throw std::runtime_error("the save popup needs the builder's preset manager");
    return std::make_unique<BareSavePopup>(name, *manager);
}

/** What the save popup was prepared with: the identity, the listener and the slot. */
struct SaveRequest
{
    PresetDataId id;
    qj::SavePopupListener* listener = nullptr;
    std::int32_t slot = -1;
};
inline SaveRequest SaveRequestOf(const qj::PresetSavePopup& popup)
{
    return {popup.GetSourceIdentity(), popup.GetListener(), popup.GetSlot()};
}

/** A preset file of the product with one value that tells it apart. */
inline fs::path WriteSingle(const fs::path& root, const std::string& folder, const std::string& bank,
                            const std::string& name, float level)
{
    const fs::path path = WritePreset(root, folder, bank, name);
    qj::PresetData record;
    EXPECT_TRUE(qj::ReadPresetFile(record, path.string(), 0)) << path;
    record.values["Level"] = level;
    EXPECT_TRUE(qj::WritePresetFile(path.string(), record)) << path;
    return path;
}

template <class Signature>
ui::SignalOf<Signature>& SignalOf(ui::SmartComponent& component, const std::string& name)
{
    ui::SignalInfo info;
    if (!component.GetSignal(name, info))
        throw std::runtime_error("no signal " + name);
    return *boost::any_cast<ui::SignalOf<Signature>*>(info.mObject);
}

template <class Signature>
ui::SlotFunction<Signature> SlotOf(ui::SmartComponent& component, const std::string& name)
{
    ui::SignalInfo info;
    if (!component.GetSlot(name, info))
        throw std::runtime_error("no slot " + name);
    return boost::any_cast<ui::SlotFunction<Signature>>(info.mObject);
}

/** Builds a GUI XML fixture of the data folder into a root of 600 x 400. */
class GuiFixture : public ::testing::Test
{
protected:
    GuiFixture() { ui::WidgetRegistry::Get().Register("test-save-popup", {ui::WidgetRegistry::Adapt(&MakeSavePopup)}); }
    ~GuiFixture() override
    {
        mBuilder.reset();
        mRoot.reset();
    }

    bool Build(const std::string& file, ui::IUIPresetManager* presets)
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(600, 400);
        mBuilder = std::make_unique<ui::UIBuilder>(presets, &mMidi, mRoot.get(), 0);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }

    template <class T>
    T& Find(const std::string& name)
    {
        auto* found = dynamic_cast<T*>(mBuilder->FindComponent(name));
        if (found == nullptr)
            throw std::runtime_error("no component " + name + " of the type asked for");
        return *found;
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    NoMidi mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
};
} // namespace multiloadertest
