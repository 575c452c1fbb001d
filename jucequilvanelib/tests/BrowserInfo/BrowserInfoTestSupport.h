#pragma once
// Fixtures of the information panel, save popup and combobox tests: a presets
// folder of real preset files that a browser controller reads into a real
// database, the shared preset manager as the editor's builder sees it, a
// stand-in of the browser's result list that answers the selected rows, a
// plain filter grid widget, and a GUI XML build on a virtual X server.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserCoreTestSupport.h"
#include "../TestDataFolder.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetMenuSource.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/BrowserViewState.h"

#include "LogLinesCapture.h"
#include "Resources.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <set>

namespace browserinfotest
{
using namespace browsertest;
using guitest::DataFolder;
namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** The shared preset manager as the editor's builder sees it. */
class EditorPresetManager : public qj::BasicPresetManager, public ui::IUIPresetManager
{
public:
    bool GetSlotPreference(int, const std::string&, std::string&) override { return false; }
    void SetSlotPreference(int, const std::string&, const std::string&, bool) override {}
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return mSoundDesign; }
    bool IsSoundDesignMode() const override { return mSoundDesign; }
    PresetBrowserController* GetBrowserController() const override
    {
        return mBrowser != nullptr ? mBrowser->AsController() : nullptr;
    }
    IBrowserCore* mBrowser = nullptr;
    bool mSoundDesign = false;
};

class NoMidi : public ui::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int, int) override { return true; }
};

/** The browser's result list as the controller sees it: the rows a test selects. */
class SelectingView : public qj::IPresetBrowserView
{
public:
    void RefreshResults(bool) override {}
    void SelectRow(std::int32_t row, bool) override { mRows = {row}; }
    std::vector<std::int32_t> GetSelectedRows() const override { return mRows; }
    std::vector<std::int32_t> mRows;
};

/** A plain filter grid: its items, the selected ones and the " + " item. */
class PlainFilterView : public ui::SmartComponent, public qj::FilterView
{
public:
    using SmartComponent::SmartComponent;
    static std::unique_ptr<ui::SmartComponent> Create(const std::string& name)
    {
        return std::make_unique<PlainFilterView>(name);
    }
    void SetItems(const std::vector<std::string>& names, bool, bool) override
    {
        mItems = names;
        std::set<std::string> kept;
        for (const std::string& name : names)
            if (mSelected.count(name) != 0)
                kept.insert(name);
        mSelected = kept;
    }
    std::vector<std::string> GetValues() const override { return mItems; }
    std::vector<std::string> GetSelectedValues() const override { return {mSelected.begin(), mSelected.end()}; }
    bool IsValueSelected(const std::string& value) const override { return mSelected.count(value) != 0; }
    bool IsValueDisabled(const std::string&) const override { return false; }
    void SelectValues(const std::vector<std::string>& names) override
    {
        mSelected.clear();
        for (const std::string& item : mItems)
            if (std::find(names.begin(), names.end(), item) != names.end())
                mSelected.insert(item);
    }
    void SetValueSelected(const std::string& name, bool selected) override
    {
        if (!selected)
            mSelected.erase(name);
        else if (std::find(mItems.begin(), mItems.end(), name) != mItems.end())
            mSelected.insert(name);
    }
    /** A name typed into the " + " item: it becomes an item of its own. */
    void TypeNewItem(const std::string& name)
    {
        mItems.insert(mItems.end() - (mItems.empty() ? 0 : 1), name);
        mSelected.insert(name);
    }
    std::vector<std::string> mItems;
    std::set<std::string> mSelected;
};

/** The toolkit's report of a click on `component` (released where pressed). */
inline void Click(juce::Component& component)
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at{2.0f, 2.0f};
    component.mouseUp(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, at, now, 1, false));
}

/** A presets folder, its database filled by a controller, and a GUI built on it. */
class BrowserInfoFixture : public ::testing::Test
{
protected:
    BrowserInfoFixture()
        : mLog({"gui", "init", "timing", "description", "internal", "preset", "database"}),
          mFolder(testsupport::FreshScratchFolder("browser-info"))
    {
        ui::WidgetRegistry::Get().Register("plainfilterview", {ui::WidgetRegistry::Adapt(&PlainFilterView::Create)});
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(mFolder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                    {"Teo Vantini", "Keys", "Bells", true, {}});
        WritePreset(mFolder, "Orvella/User", "My Bank", "Night Pad",
                    {"Someone", "Pad", "Evolving Pad", false, {{"Styles", {"Dark"}}, {"Moods", {"Calm"}}}},
                    "a comment");
        WritePreset(mFolder, "Orvella/User", "My Bank", "Warm Lead", {"Someone", "Lead", "Soft Lead", false, {}});
        mManager.mPresetsFolder = mFolder;
        mBrowser = MakeController(mFolder + "/db.db3", &mManager);
        mManager.mBrowser = mBrowser.get();
        mBrowser->Initialize(true, false, false);
        mBrowser->View().SetBrowserView(&mView);
        mBrowser->SetBrowserShown(true);
        mBrowser->RunFilterQuery(true, true);
    }
    ~BrowserInfoFixture() override
    {
        mBuilder.reset();
        mRoot.reset();
        mBrowser->View().SetBrowserView(nullptr);
        mManager.mBrowser = nullptr;
    }

    /** Builds a GUI XML fixture of the data folder into a root of 600 x 400. */
    bool Build(const std::string& file)
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(600, 400);
        mBuilder = std::make_unique<ui::UIBuilder>(&mManager, &mMidi, mRoot.get(), 0);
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

    /** Makes the preset of that file the current one, as a load does. */
    void MakeCurrent(const std::string& relativePath)
    {
        PresetData record;
        ASSERT_TRUE(qj::ReadPresetFile(record, mFolder + "/" + relativePath, 0)) << relativePath;
        mManager.SetCurrentPresetData(record);
    }

    /** The result row of a preset name; -1 when none shows it. */
    std::int32_t RowOf(const std::string& name) const
    {
        const std::vector<qj::PresetDataId> rows = mBrowser->AsMenuSource().GetResultRowIds();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    /** Selects the result rows of these presets, as the result list does. */
    void SelectRows(const std::vector<std::string>& names)
    {
        mView.mRows.clear();
        for (const std::string& name : names)
            mView.mRows.push_back(RowOf(name));
    }

    /** The preset file below the scratch folder, read back. */
    PresetData ReadBack(const std::string& relativePath)
    {
        PresetData record;
        EXPECT_TRUE(qj::ReadPresetFile(record, mFolder + "/" + relativePath, 0)) << relativePath;
        return record;
    }

    std::string Database() const { return mFolder + "/db.db3"; }
    std::string Sql(const std::string& statement) const
    {
        std::string out = presetdbtest::Sqlite3(Database(), statement);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    testsupport::LogLinesCapture mLog;
    std::string mFolder;
    EditorPresetManager mManager;
    SelectingView mView;
    std::unique_ptr<IBrowserCore> mBrowser;
    NoMidi mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
};
} // namespace browserinfotest
