// The preset popup menu built from a database that the scan filled from
// preset files (its items read back from the toolkit's menu), and the
// "presetloader" widget built from GUI XML on a virtual X server: the chosen
// preset's name, its signals and its attributes.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserCoreTestSupport.h"
#include "../TestDataFolder.h"
#include "EditorManagerTestSupport.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLoaderComponent.h"
#include "Preset/PresetPopupMenu.h"

#include "LogLinesCapture.h"
#include "Resources.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <boost/any.hpp>

namespace presetloadertest
{
using namespace browsertest;
using guitest::DataFolder;
namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** One menu level as "title" lines: ">" marks a submenu, "*" a tick, the number the item's. */
std::vector<std::string> Lines(const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            lines.emplace_back("---");
            continue;
        }
        std::string line = item.text.toStdString();
        if (item.subMenu != nullptr)
            line = "> " + line;
        if (item.isTicked)
            line += " *";
        lines.push_back(line);
    }
    return lines;
}

const juce::PopupMenu* SubMenu(const juce::PopupMenu& menu, const std::string& title)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text.toStdString() == title)
            return it.getItem().subMenu.get();
    return nullptr;
}

/** Every numbered item, at any depth, with its text. */
void Numbered(const juce::PopupMenu& menu, std::vector<std::pair<int, std::string>>& items)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            Numbered(*item.subMenu, items);
        else if (item.itemID != 0)
            items.emplace_back(item.itemID, item.text.toStdString());
    }
}

class PresetLoaderTest : public ::testing::Test
{
protected:
    PresetLoaderTest() : mFolder(testsupport::FreshScratchFolder("preset-menu"))
    {
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(mFolder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                    {"Teo Vantini", "Keys", "Bells", true, {}});
        WritePreset(mFolder, "Orvella/Factory", "Tidal Glass", "Dawn Pad", {"Teo Vantini", "Pad", "Choir", true, {}});
        WritePreset(mFolder, "Orvella/User", "My Bank", "Night Pad", {"Someone", "Pad", "Evolving Pad", false, {}});
        mBrowser = browsertest::MakeController(mFolder + "/db.db3", &mManager);
        mManager.mBrowser = mBrowser.get();
        mBrowser->Initialize(true, false, false);
        mBrowser->RunFilterQuery(true, true);
        PresetData current;
        current.id.name = "Glass Keys";
        current.id.packName = "Tidal Glass";
        current.id.type = "Keys";
        current.id.isFactory = true;
        current.id.instrumentIndex = browsertest::IBrowserCore::kProductKey;
        mManager.SetCurrentPresetData(current);
    }
    ~PresetLoaderTest() override
    {
        mBuilder.reset();
        mRoot.reset();
        mManager.mBrowser = nullptr;
    }

    /** Builds a GUI XML fixture of the data folder into a root of 400 x 300. */
    bool Build(const std::string& file)
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<ui::UIBuilder>(&mManager, &mMidi, mRoot.get(), 0);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    std::string mFolder;
    EditorPresetManager mManager;
    std::unique_ptr<browsertest::IBrowserCore> mBrowser;
    NoMidi mMidi;
    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
};

TEST_F(PresetLoaderTest, ThePacksMenuListsPacksTypesAndPresetsFromTheDatabase)
{
    qj::PresetPopupMenu menu(mManager, 0, true);
    menu.mCurrentPreset = mManager.GetCurrentPresetData().id;
    EXPECT_EQ(menu.ShowPopupMenu(0, false), -1);
    EXPECT_EQ(Lines(menu.GetMenu()),
              (std::vector<std::string>{"> All Packs", "---", "> Factory", "> Tidal Glass *", "---", "> My Bank"}));
    const juce::PopupMenu* glass = SubMenu(menu.GetMenu(), "Tidal Glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(Lines(*glass),
              (std::vector<std::string>{"> All Presets *", "---", "> Filter", "---", "> Keys", "> Pad"}));
    EXPECT_EQ(Lines(*SubMenu(*glass, "All Presets")), (std::vector<std::string>{"Dawn Pad", "Glass Keys *"}));
    EXPECT_EQ(Lines(*SubMenu(*glass, "Pad")), std::vector<std::string>{"Dawn Pad"});
    EXPECT_EQ(Lines(*SubMenu(*glass, "Filter")),
              (std::vector<std::string>{"Dawn Pad", "Deep Sub", "Glass Keys *", "Night Pad"}))
        << "the browser's current result rows";
    EXPECT_EQ(Lines(*SubMenu(*SubMenu(menu.GetMenu(), "My Bank"), "Pad")), std::vector<std::string>{"Night Pad"});
    // Every item number names its entry.
    std::vector<std::pair<int, std::string>> items;
    Numbered(menu.GetMenu(), items);
    ASSERT_FALSE(items.empty());
    for (const auto& [number, text] : items)
    {
        ASSERT_GE(number, 1);
        ASSERT_LE(static_cast<std::size_t>(number), menu.mEntries.size());
        EXPECT_EQ(menu.mEntries[static_cast<std::size_t>(number - 1)].id.name, text);
    }
    // A choice makes the entry current; a dismissed menu or an unknown number changes nothing.
    const auto chosen =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item.second == "Night Pad"; });
    ASSERT_NE(chosen, items.end());
    EXPECT_EQ(menu.TakeResult(chosen->first), chosen->first);
    EXPECT_EQ(menu.mCurrentPreset.name, "Night Pad");
    EXPECT_EQ(menu.TakeResult(0), 0);
    EXPECT_EQ(menu.TakeResult(static_cast<int>(menu.mEntries.size()) + 1), 0);
    EXPECT_EQ(menu.mCurrentPreset.name, "Night Pad");
    // The types menu: every pack's types, sorted bytewise unless their order is kept.
    menu.ShowPopupMenu(1, false);
    EXPECT_EQ(Lines(menu.GetMenu()),
              (std::vector<std::string>{"> All Presets *", "---", "> Filter", "---", "> Bass", "> Keys", "> Pad"}));
}

TEST_F(PresetLoaderTest, WithoutABrowserControllerTheMenuThrows)
{
    EditorPresetManager alone;
    qj::PresetPopupMenu menu(alone, 0, true);
    EXPECT_THROW(menu.ShowPopupMenu(0, false), std::runtime_error);
    EXPECT_EQ(alone.mListeners.count(&menu), 1u);
}

TEST_F(PresetLoaderTest, DisplayOptionsMakeCharacteristicGroups)
{
    qj::PresetPopupMenu menu(mManager, 0, true);
    menu.SetDisplayOptions(false, "Dark+Soft[Bright;Pad|Warm;Cold", true);
    ASSERT_EQ(menu.mCharacteristicGroups.size(), 2u);
    EXPECT_EQ(menu.mCharacteristicGroups[0].text, "Dark+Soft");
    EXPECT_EQ(menu.mCharacteristicGroups[0].refinements, std::vector<std::string>{"Bright"});
    EXPECT_EQ(menu.mCharacteristicGroups[1].text, "Pad");
    EXPECT_EQ(menu.mCharacteristicGroups[1].refinements, (std::vector<std::string>{"Warm", "Cold"}));
    menu.SetDisplayOptions(false, "|Warm", true);
    ASSERT_EQ(menu.mCharacteristicGroups.size(), 1u);
    EXPECT_EQ(menu.mCharacteristicGroups[0].text, "Warm");
    EXPECT_TRUE(menu.mCharacteristicGroups[0].refinements.empty());
    menu.SetDisplayOptions(false, "", true);
    EXPECT_TRUE(menu.mCharacteristicGroups.empty());
}

TEST_F(PresetLoaderTest, AGuiXmlLoaderBuildsAndShowsTheChosenPresetsName)
{
    testsupport::LogLinesCapture log({"gui", "init"});
    ASSERT_TRUE(Build("presetloader.xml"))
        << (log.LinesWith("[XML]").empty() ? std::string() : log.LinesWith("[XML]").front());
    auto& builder = *mBuilder;
    auto& root = mRoot;
    auto* loader = dynamic_cast<qj::PresetLoaderComponent*>(builder.FindComponent("Loader"));
    auto* quiet = dynamic_cast<qj::PresetLoaderComponent*>(builder.FindComponent("Quiet"));
    ASSERT_NE(loader, nullptr);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(loader->mMenu.mMode, 0);
    EXPECT_EQ(quiet->mMenu.mMode, 2) << "\"Multi\" is not a mode name";
    root->setTopLeftPosition(0, 0);
    root->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root->setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

    std::vector<std::string> changes;
    ui::SignalInfo info;
    ASSERT_TRUE(loader->GetSignal("ComponentChanged", info));
    auto* changed = boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject);
    changed->connect([&changes](const std::string& name) { changes.push_back(name); });

    loader->mMenu.ShowPopupMenu(0, false);
    std::vector<std::pair<int, std::string>> items;
    Numbered(loader->mMenu.GetMenu(), items);
    const auto glass =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item.second == "Glass Keys"; });
    ASSERT_NE(glass, items.end());
    const auto lightPixels = [](qj::PresetLoaderComponent& component) {
        const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f);
        int light = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                light += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
        return light;
    };
    EXPECT_EQ(lightPixels(*loader), 0) << "nothing chosen, nothing written";
    loader->HandleMenuResult(glass->first);
    EXPECT_EQ(loader->GetText(), "Glass Keys");
    EXPECT_GT(lightPixels(*loader), 20) << "the chosen name is drawn";
    EXPECT_EQ(changes, std::vector<std::string>{"Loader"});
    loader->HandleMenuResult(0);
    EXPECT_EQ(changes.size(), 1u) << "a dismissed menu reports nothing";
    // The modified mark is appended once.
    mManager.mModified = true;
    loader->MarkModified();
    loader->MarkModified();
    EXPECT_EQ(loader->GetText(), "Glass Keys*");
    mManager.mModified = false;
    loader->SetPresetDataId(loader->mMenu.mCurrentPreset, false);
    EXPECT_EQ(loader->GetText(), "Glass Keys");
    // Without display-preset-name the text stays.
    quiet->SetPresetDataId(loader->mMenu.mCurrentPreset, true);
    EXPECT_EQ(quiet->GetText(), "");
    // Hovering publishes the chosen name.
    std::vector<std::string> hovered;
    ASSERT_TRUE(loader->GetSignal("CurrentPresetNameHovered", info));
    boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)
        ->connect([&hovered](const std::string& name) { hovered.push_back(name); });
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event(source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, loader, loader, juce::Time(), {},
                                 juce::Time(), 1, false);
    loader->mouseEnter(event);
    loader->mouseExit(event);
    EXPECT_EQ(hovered, (std::vector<std::string>{"Glass Keys", ""}));
    root->removeFromDesktop();
}

TEST_F(PresetLoaderTest, AnInvalidBooleanAttributeFailsTheBuild)
{
    testsupport::LogLinesCapture log({"gui", "init"});
    EXPECT_FALSE(Build("presetloader-bad.xml"));
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("Invalid boolean value \"maybe\" for attribute display-multi-child").empty());
    }
    EXPECT_EQ(mBuilder->FindComponent("Loader"), nullptr);
}
} // namespace presetloadertest
