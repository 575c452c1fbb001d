// The preset toolbar made from one GUI XML node: the defaults of a bare node,
// the attributes and their errors, the browser controller's file kinds and
// the GUI constant that turns the playlists off; and the backgrounds that a
// preset's type selects from the resolution's "preset_bg" folder.

#include "PresetToolbarTestSupport.h"

#include "Utils/QuilvaneImageManager.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <fstream>
#include <set>
#include "PresetBrowser/BrowserViewState.h"

using namespace toolbartest;

namespace
{
class PresetToolbarCreation : public ToolbarFixture
{
protected:
    PresetToolbarCreation()
    {
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mBuilder = std::make_unique<ui::UIBuilder>(&mManager, &mMidi, mRoot.get(), 0);
    }

    /** The toolbar of one node text (parsed here). */
    std::unique_ptr<qj::BrowserToolbarPreset> Make(const std::string& xml)
    {
        mText.assign(xml.begin(), xml.end());
        mText.push_back('\0');
        mDocument.clear();
        mDocument.parse<0>(mText.data());
        auto made = qj::BrowserToolbarPreset::Create(mDocument.first_node(), "Toolbar", mManager, mBuilder->GetShared(),
                                                     *mBuilder);
        return std::unique_ptr<qj::BrowserToolbarPreset>(static_cast<qj::BrowserToolbarPreset*>(made.release()));
    }
    std::string MakeError(const std::string& xml)
    {
        try
        {
            Make(xml);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "no error";
    }

    std::vector<char> mText;
    rapidxml::xml_document<> mDocument;
};
} // namespace

TEST_F(PresetToolbarCreation, ABareNodeGivesTheDefaults)
{
    mBrowser->View().SetPresetExtensions("old", mBrowser->View().GetSecondPresetExtension());
    auto toolbar = Make("<browser_toolbar_preset title=\"Toolbar\"/>");
    EXPECT_FALSE(toolbar->mInlineDelete);
    EXPECT_TRUE(toolbar->mEnableSave);
    EXPECT_TRUE(toolbar->Transfers().UpdatesFiltersAfterImport());
    EXPECT_FALSE(toolbar->mPresetPopupMenu.mShowAllSubtypes);
    EXPECT_TRUE(toolbar->mPresetPopupMenu.mPreserveTypeOrder);
    EXPECT_TRUE(toolbar->mPresetPopupMenu.mCharacteristicGroups.empty());
    EXPECT_TRUE(toolbar->mPresetPopupMenu.mSubtypeTypes.empty());
    EXPECT_EQ(toolbar->mLoadDelayMs, 10);
    EXPECT_TRUE(toolbar->mUsesPlaylists);
    EXPECT_EQ(toolbar->mBuilder, mBuilder.get());
    EXPECT_EQ(toolbar->mPartIndex, 0u);
    EXPECT_EQ(mBrowser->View().GetPresetExtension(), "") << "an absent extension replaces the previous one";
    EXPECT_EQ(mBrowser->View().GetPresetFileWildcards(), "");
    EXPECT_EQ(mManager.mListeners.count(toolbar.get()), 1u);
}

TEST_F(PresetToolbarCreation, TheAttributesReachTheToolbarAndItsMenu)
{
    XMLUtils::AddDoubleConstant(mBuilder->GetShared(), "SAVE_OFF", 0.2, false);
    auto toolbar = Make("<browser_toolbar_preset title=\"Toolbar\" inline-delete=\"true\" enable-save=\"${SAVE_OFF}\" "
                        "update-filters-after-import=\"0\" popup-show-subtype=\"1\" "
                        "popup-preserve-type-order=\"false\" popup-show-subtype-for-types=\"Bass,Pad\" "
                        "popup-shown-characs=\"Pad[Warm[Dark|Bright\" preset-load-delay=\"2147483647\"/>");
    EXPECT_TRUE(toolbar->mInlineDelete);
    EXPECT_FALSE(toolbar->mEnableSave) << "the constant's rounded value";
    EXPECT_FALSE(toolbar->Transfers().UpdatesFiltersAfterImport());
    EXPECT_TRUE(toolbar->mPresetPopupMenu.mShowAllSubtypes);
    EXPECT_FALSE(toolbar->mPresetPopupMenu.mPreserveTypeOrder);
    EXPECT_EQ(toolbar->mPresetPopupMenu.mSubtypeTypes, (std::vector<std::string>{"Bass", "Pad"}));
    EXPECT_FALSE(toolbar->mPresetPopupMenu.mCharacteristicGroups.empty());
    EXPECT_EQ(toolbar->mLoadDelayMs, 2147483647);
}

TEST_F(PresetToolbarCreation, BadAttributeTextsFail)
{
    EXPECT_NE(MakeError("<browser_toolbar_preset inline-delete=\"maybe\"/>").find("inline-delete"), std::string::npos);
    EXPECT_NE(MakeError("<browser_toolbar_preset preset-load-delay=\"2147483648\"/>").find("too big"),
              std::string::npos);
    mManager.mBrowser = nullptr;
    EXPECT_EQ(MakeError("<browser_toolbar_preset/>"), "The preset Browser Controller hasn't been created yet");
    EXPECT_TRUE(mManager.mListeners.size() <= 1u) << "no toolbar was left listening";
}

TEST_F(PresetToolbarCreation, TheExtensionsMakeTheFileChoosersWildcard)
{
    const struct
    {
        const char* attributes;
        const char* wildcards;
    } cases[] = {{"extension=\"orvpreset\" backup-extension=\"bak\"", "*.orvpreset;*.bak"},
                 {"backup-extension=\"bak\"", "*.bak"},
                 {"extension=\"orvpreset\"", "*.orvpreset"}};
    for (const auto& entry : cases)
    {
        Make(std::string("<browser_toolbar_preset ") + entry.attributes + "/>");
        EXPECT_EQ(mBrowser->View().GetPresetFileWildcards(), entry.wildcards) << entry.attributes;
    }
}

TEST_F(PresetToolbarCreation, ThePlaylistsConstantTurnsThemOffUnlessItIsOne)
{
    for (const double value : {0.0, 2.0, 1.0})
    {
        mBuilder->GetShared().mNumericConstants["IS_USING_PLAYLISTS"] = value;
        EXPECT_EQ(Make("<browser_toolbar_preset/>")->mUsesPlaylists, value == 1.0) << value;
    }
}

TEST_F(PresetToolbarCreation, ThePresetTypeChoosesItsBackgroundVariant)
{
    const std::string resources = testsupport::FreshScratchFolder("toolbar-backgrounds");
    Quilvane::JuceQuilvaneLib::QuilvaneImageManager::GetInstance()->SetImageSize("100");
    const fs::path backgrounds = fs::path(resources) / "images/qz8_images/bmp" /
                                 Quilvane::JuceQuilvaneLib::QuilvaneImageManager::GetInstance()->GetImageSize() /
                                 "preset_bg";
    for (const char* folder : {"Pad/1", "Pad/2", "Pad/3", "Bass", "Default"})
        fs::create_directories(backgrounds / folder);
    std::ofstream(backgrounds / "notes.txt") << "not a folder";
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources + "/");
    // A part's toolbar scans the folder too, and needs no buttons.
    auto toolbar = std::make_unique<qj::BrowserToolbarPreset>("Part", mManager, "", false, 0, 1);
    toolbar->UpdateAfterChildrenLoading();
    EXPECT_EQ(toolbar->mBackgroundVariantCounts.size(), 3u);
    EXPECT_EQ(toolbar->mBackgroundVariantCounts.at("Pad"), 3);
    EXPECT_EQ(toolbar->mBackgroundVariantCounts.at("Bass"), 0);
    EXPECT_EQ(toolbar->mPresetBackgroundFolder, "images/qz8_images/bmp/__SIZE__/preset_bg/");

    ui::SmartComponent background("preset info viewer image background");
    toolbar->mPresetBackground = &background;
    const auto pathFor = [&](const std::string& type, const std::string& name) {
        qj::PresetDataId id;
        id.type = type;
        id.name = name;
        toolbar->UpdatePresetBackground(id);
        return background.GetImages().GetImagePath("bg-image");
    };
    for (const char* folder : {"Pad/1", "Pad/2", "Pad/3", "Default"})
        std::ofstream(backgrounds / folder / "PRESET-INFO.png") << "png";
    const std::string padPath = pathFor("Pad", "Warm Choir");
    EXPECT_EQ(pathFor("Pad", "Warm Choir"), padPath) << "the same name always shows the same variant";
    EXPECT_NE(padPath.find("/preset_bg/Pad/"), std::string::npos) << padPath;
    EXPECT_EQ(background.GetImages().GetImagePath("bg-image-hover"), padPath);
    std::set<std::string> variants;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
        variants.insert(pathFor("Pad", name));
    EXPECT_GT(variants.size(), 1u) << "names spread over the variants";
    for (const std::string& path : variants)
        EXPECT_NE(path.find("/preset_bg/Pad/"), std::string::npos) << path;
    EXPECT_NE(pathFor("Bass", "Deep").find("/preset_bg/Default/PRESET-INFO.png"), std::string::npos)
        << "a type folder without variants shows the default";
    EXPECT_NE(pathFor("Keys", "Bright").find("/preset_bg/Default/PRESET-INFO.png"), std::string::npos)
        << "a type without a folder shows the default";
}
