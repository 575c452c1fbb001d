#pragma once
// The browser list tests' fixture: a preset tree written with the real preset
// archive and scanned into a real database, the editor's preset manager with
// its slot preferences, and GUI XML holding the browser's result list, its
// header and the shared message popup, built on a virtual X server.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserCoreTestSupport.h"
#include "PresetDbTestSupport.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLoader.h"
#include "PresetBrowser/gui/PresetBrowserResultList.h"
#include "Utils/SShared.h"

#include "Resources.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <boost/any.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace browserlisttest
{
using namespace browsertest;
namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** The shared preset manager as the editor's builder sees it. */
class EditorPresetManager : public qj::BasicPresetManager, public ui::IUIPresetManager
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
    void SetSlotPreference(int slot, const std::string& key, const std::string& value, bool) override
    {
        mPreferences[{slot, key}] = value;
    }
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return mSoundDesign; }
    bool IsSoundDesignMode() const override { return mSoundDesign; }
    bool TracksCurrentPresetInList() const override { return mTracks; }
    PresetBrowserController* GetBrowserController() const override
    {
        return mBrowser != nullptr ? mBrowser->AsController() : nullptr;
    }
    /** Loads are recorded (the host's side is not part of these tests). */
    void RequestPresetLoad(const qj::PresetToLoadInfo& request) override { mLoads.push_back(request.mPath); }
    /** MIDI controller choices are recorded (the plug-in's side is not part of these tests). */
    void SelectMidiController(const std::string& name) override { mMidiChoices.push_back(name); }

    IBrowserCore* mBrowser = nullptr;
    std::vector<std::string> mLoads;
    std::vector<std::string> mMidiChoices;
    std::map<std::pair<int, std::string>, std::string> mPreferences;
    bool mSoundDesign = false;
    bool mTracks = false;
};

class NoMidi : public ui::IMidiAssignmentLayout
{
public:
    bool CheckMidiAssignmentConfig(int, int) override { return true; }
};

/** The look every list of the fixture shares. */
inline const char* kStyles = R"(<predefined-styles>
  <predefined-style title="rows" font="" fontsize-title="12" fontsize="12" scrollbar-width="8" row-height="20"
    padding-x="0.02" title-color="FFFFFFFF" header-color="FFC0C0C0" bar-color="FF808080"
    bg-hover-color="FF303030" bg-active-color="FF2050A0" text-hover-color="FFFFFFFF"
    text-active-color="FFFFFFFF" text-color-grey="FFA0A0A0" text-color="FFE0E0E0" bg-color="FF101010"/>
</predefined-styles>)";

/** The list, its header with the two toggles, and the shared popups. */
inline std::string BrowserXml(const std::string& listAttributes = "", const std::string& header = "PRL Header",
                              bool featuredButton = true)
{
    std::string xml = R"(<presetbrowserresultlist title="PRL Body" x="0" y="40" w="400" h="240"
        predefined-style="rows" )" +
                      listAttributes + R"(/>
      <presetbrowserresultlistheader title=")" +
                      header + R"(" w="400" h="40" predefined-style="rows">
        <button title=")" +
                      header + R"( Favorites Button" toggle="true" x="0" y="10" w="20" h="20"/>)";
    if (featuredButton)
        xml += R"(<button title=")" + header + R"( Featured Button" toggle="true" x="100" y="10" w="20" h="20"/>)";
    xml += R"(<button title=")" + header + R"( Random" toggle="true" x="300" y="10" w="20" h="20"/>
      </presetbrowserresultlistheader>
      <message-popup title="MessagePopup" w="300" h="160"/>)";
    return xml;
}

/** A preset tree of one factory bank and one user bank, scanned into the database. */
class BrowserListTest : public ::testing::Test
{
protected:
    BrowserListTest() : mFolder(testsupport::FreshScratchFolder("browser-list"))
    {
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Glass Keys", {"Teo Vantini", "Keys", "Bells", true, {}});
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Dawn Pad", {"Teo Vantini", "Pad", "Choir", true, {}});
        WritePreset(mFolder, "Orvella/User", "My Bank", "Night Pad", {"Someone", "Pad", "Evolving Pad", false, {}});
        WritePreset(mFolder, "Orvella/User", "My Bank", "Amber Lead", {"Someone", "Lead", "Mono Lead", false, {}});
        WritePreset(mFolder, "Orvella/User", "My Bank", "Cold Bass", {"Someone", "Bass", "Sub Bass", false, {}});
        mBrowser = MakeController(Database(), &mManager);
        mManager.mBrowser = mBrowser.get();
        mBrowser->Initialize(true, false, false);
        mBrowser->RunFilterQuery(true, true);
    }
    ~BrowserListTest() override
    {
        if (mRoot != nullptr)
            mRoot->removeFromDesktop();
        mBuilder.reset();
        mRoot.reset();
        mManager.mBrowser = nullptr;
    }

    std::string Database() const { return mFolder + "/db.db3"; }

    /** Builds the components (and optional constants) into a root of 400 x 300. */
    bool Build(const std::string& components, const std::string& constants = "")
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mFolder + "/");
        const std::string file = mFolder + "/gui-" + std::to_string(++mBuilds) + ".xml";
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                            << constants << kStyles << "<components w=\"400\" h=\"300\">\n"
                            << components << "\n</components>\n</rootnode>\n";
        if (mRoot != nullptr)
            mRoot->removeFromDesktop();
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<ui::UIBuilder>(&mManager, &mMidi, mRoot.get(), 0);
        return mBuilder->BuildUI(file, "", "", true, nullptr);
    }

    template <class T>
    T* Built(const std::string& name)
    {
        const auto& components = mBuilder->GetShared().mComponents;
        const auto found = components.find(name);
        return found == components.end() ? nullptr : dynamic_cast<T*>(found->second);
    }
    qj::PresetBrowserResultList& List() { return *Built<qj::PresetBrowserResultList>("PRL Body"); }
    qj::PresetBrowserResultListHeader& Header() { return *Built<qj::PresetBrowserResultListHeader>("PRL Header"); }
    qj::IMessagePopup& Popup()
    {
        return *dynamic_cast<qj::IMessagePopup*>(mBuilder->GetShared().mComponents["MessagePopup"]);
    }

    /** The rows the panel would build: name, type label, designer. */
    std::vector<qj::SBrowserRow> RowsFromResults() const
    {
        std::vector<qj::SBrowserRow> rows;
        for (const auto& result : mBrowser->GetModel().mRows)
        {
            qj::SBrowserRow row;
            row.mText1 = result.mId.name;
            row.mText2 = result.mId.type + (result.mId.subtype.empty() ? "" : " > " + result.mId.subtype);
            row.mText3 = result.mId.soundDesigner;
            row.mLiked = result.mId.isFavorite;
            row.mFeatured = result.mFeatured;
            rows.push_back(row);
        }
        return rows;
    }

    /** The result row of a preset name; -1 when not listed. */
    int RowOf(const std::string& name) const
    {
        const auto& rows = mBrowser->GetModel().mRows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mId.name == name)
                return static_cast<int>(i);
        return -1;
    }

    /** Runs the message loop until `done` holds or the time is up; answers `done()`. */
    static bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds)
    {
        const juce::int64 end = juce::Time::currentTimeMillis() + maxMilliseconds;
        while (!done() && juce::Time::currentTimeMillis() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return done();
    }

    /** Shows the root on the virtual display and lets the toolkit settle. */
    void ShowRoot()
    {
        mRoot->setTopLeftPosition(0, 0);
        mRoot->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mRoot->setVisible(true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }

    /** Collects a text signal's values. */
    std::vector<std::string>& Texts(ui::SmartComponent& component, const std::string& signal)
    {
        ui::SignalInfo info;
        EXPECT_TRUE(component.GetSignal(signal, info)) << signal;
        auto& texts = mTexts[signal];
        if (!info.mObject.empty())
            boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)
                ->connect([&texts](const std::string& text) { texts.push_back(text); });
        return texts;
    }
    /** Counts a void signal. */
    int& Count(ui::SmartComponent& component, const std::string& signal)
    {
        ui::SignalInfo info;
        EXPECT_TRUE(component.GetSignal(signal, info)) << signal;
        int& count = mCounts[signal];
        if (!info.mObject.empty())
            boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&count] { ++count; });
        return count;
    }

    /** A press and release in the middle of the component through the window, the button held
        `holdMs` (the toolkit's own click test refuses presses held over 300 ms). */
    void ClickOn(juce::Component& component, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                 int holdMs = 20)
    {
        juce::ComponentPeer& peer = *mRoot->getPeer();
        const juce::Point<float> centre =
            mRoot->getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
        // The events take the keys held from the toolkit's state, as the window system's would.
        const juce::ModifierKeys held = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        mTime += 20;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre, mods,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
        mTime += holdMs;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre, mods.withoutMouseButtons(),
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
        juce::ModifierKeys::currentModifiers = held;
        mTime += 400;
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {399.0f, 299.0f}, {},
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              mTime);
    }
    /** The sqlite3 tool's answer on the database, without the last line break. */
    std::string Sql(const std::string& statement)
    {
        std::string text = presetdbtest::Sqlite3(Database(), statement);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
    /** Calls a void slot of the component. */
    void CallVoidSlot(ui::SmartComponent& component, const std::string& name)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(component.GetSlot(name, info)) << name;
        boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    }
    /** Runs the jobs posted so far. */
    void RunPosted()
    {
        bool done = false;
        juce::MessageManager::callAsync([&done] { done = true; });
        ASSERT_TRUE(PumpUntil([&done] { return done; }, 30000));
    }
    juce::Image Snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    }
    /** A pointer event on the list at (x, y). */
    juce::MouseEvent At(qj::PresetsResultList& list, int x, int y, juce::ModifierKeys mods = {},
                        juce::Point<float> down = {-1.0f, -1.0f})
    {
        const juce::Point<float> position(static_cast<float>(x), static_cast<float>(y));
        const juce::Time when(mTime += 1000);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &list, &list, when, down.x < 0.0f ? position : down, when, 1, false);
    }
    /** The middle of a row's text, outside the like zone. */
    int RowY(qj::PresetsResultList& list, int row) { return row * list.GetRowHeight() + list.GetRowHeight() / 2; }
    int TextX(qj::PresetsResultList& list) { return list.GetColumns()[0].mTextX + 10; }
    int LikeX(qj::PresetsResultList& list)
    {
        const auto& column = list.GetColumns()[0];
        const int pad = column.mX;
        return pad + (column.mTextX - column.mX) / 2;
    }
    void Click(qj::PresetsResultList& list, int row, juce::ModifierKeys mods = {})
    {
        list.mouseUp(At(list, TextX(list), RowY(list, row), mods));
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    std::string mFolder;
    EditorPresetManager mManager;
    std::unique_ptr<IBrowserCore> mBrowser;
    NoMidi mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
    int mBuilds = 0;
    juce::int64 mTime = 1000000;
    std::map<std::string, std::vector<std::string>> mTexts;
    std::map<std::string, int> mCounts;
};
} // namespace browserlisttest
