// Skins and included files: discovering the skins of a skins folder, choosing
// the current skin from the stored preference or the GUI's default, storing a
// new choice, and reading the GUI XML files that other files include.

#include "BuilderTestSupport.h"

#include "CException.h"
#include "ParsedXmlDocument.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

/** A builder whose skins folder is one of the fixtures' skin folders. */
class SkinBuilder : public ui::UIBuilder
{
public:
    SkinBuilder(ui::IUIPresetManager* presets, ui::IMidiAssignmentLayout* midi, ui::SmartComponent* root, int slot,
                std::string folder)
        : UIBuilder(presets, midi, root, slot), mFolder(std::move(folder))
    {
    }
    std::string GetSkinsFolder() override { return mFolder; }

private:
    std::string mFolder;
};

class SkinsAndIncludedFiles : public BuilderFixture
{
protected:
    bool BuildWithSkins(const std::string& file, const std::string& skinsFolder, int slot = 0)
    {
        mBuilder.reset();
        mBuilder = std::make_unique<SkinBuilder>(&mPresets, &mMidi, mRoot.get(), slot, skinsFolder);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }
    ui::SShared& Shared() { return mBuilder->GetShared(); }
    std::vector<std::string> SkinNames()
    {
        std::vector<std::string> names;
        for (const ui::SkinRecord& skin : Shared().mSkins)
            names.push_back(skin.mName);
        return names;
    }
    std::string SkinConstant()
    {
        const auto found = Shared().mStringConstants.find("__SKIN__");
        return found != Shared().mStringConstants.end() ? found->second : "<undefined>";
    }
    void StoreSkin(int slot, const std::string& skin) { mPresets.mPreferences[{slot, "__SKIN__"}] = skin; }
    std::string StoredSkin(int slot)
    {
        const auto found = mPresets.mPreferences.find({slot, "__SKIN__"});
        return found != mPresets.mPreferences.end() ? found->second : "<none>";
    }
};

TEST_F(SkinsAndIncludedFiles, SkinsFolderListsTheSkinFilesOfTheDocumentsSyntax)
{
    ASSERT_TRUE(BuildWithSkins("skins-main.xml", "skins-basic/")) << mBuilder->GetBuildError();
    EXPECT_THAT(SkinNames(), ElementsAre("A", "b")); // c.txt is no skin, d.xml has another syntax
    EXPECT_EQ(Shared().mSkins[0].mDisplayName, "Alpha");
    EXPECT_EQ(Shared().mSkins[1].mDisplayName, "b");
    EXPECT_EQ(Shared().mCurrentSkin, "A"); // the second "__SKIN__" is ignored
    EXPECT_EQ(SkinConstant(), "A");
    EXPECT_EQ(StoredSkin(0), "A");
    EXPECT_EQ(mPresets.mSaves, 1);
    EXPECT_FALSE(mLog.LinesWith("Found skin folder: " + DataFolder() + "skins-basic/").empty());
}

TEST_F(SkinsAndIncludedFiles, StoredChoiceWinsOverTheDefaultAndSubSkinsSelectTheirSkin)
{
    StoreSkin(0, "DarkHiRes");
    ASSERT_TRUE(BuildWithSkins("minimal.xml", "skins-sub/")) << mBuilder->GetBuildError();
    EXPECT_THAT(SkinNames(), ElementsAre("Dark", "Light"));
    EXPECT_EQ(Shared().mSkins[0].mSubSkinFile, "DarkHiRes");
    EXPECT_EQ(Shared().mCurrentSkin, "Dark");
    EXPECT_EQ(SkinConstant(), "Dark");

    StoreSkin(0, "b");
    ASSERT_TRUE(BuildWithSkins("skins-main.xml", "skins-basic/")) << mBuilder->GetBuildError();
    EXPECT_EQ(Shared().mCurrentSkin, "b");
    EXPECT_EQ(SkinConstant(), "b");
    EXPECT_EQ(StoredSkin(0), "b");
}

TEST_F(SkinsAndIncludedFiles, StoredChoiceOfARemovedSkinFallsBackToTheDefaultSkin)
{
    StoreSkin(0, "Removed");
    ASSERT_TRUE(BuildWithSkins("skins-main.xml", "skins-basic/")) << mBuilder->GetBuildError();
    EXPECT_EQ(Shared().mCurrentSkin, "A");
    EXPECT_EQ(SkinConstant(), "A");
    EXPECT_EQ(StoredSkin(0), "A");
    EXPECT_FALSE(mLog.LinesWith("Stored skin Removed is not available any more").empty());
}

TEST_F(SkinsAndIncludedFiles, OtherSlotsReadTheMainSlotsChoice)
{
    const struct
    {
        const char* folder;
        std::string stored;
        std::string skin;
    } cases[] = {
        {"skins-one/", "Removed", "Only"}, // a single skin is taken
        {"skins-sub/", "Removed", ""},     // several: none
        {"skins-sub/", "Light", "Light"},
    };
    for (const auto& c : cases)
    {
        mPresets.mPreferences.clear();
        StoreSkin(0, c.stored);
        StoreSkin(1, "Dark"); // never read by the skins step
        ASSERT_TRUE(BuildWithSkins("minimal.xml", c.folder, 1)) << mBuilder->GetBuildError();
        EXPECT_EQ(Shared().mCurrentSkin, c.skin) << c.folder << " " << c.stored;
        EXPECT_EQ(SkinConstant(), c.skin) << c.folder << " " << c.stored;
    }
}

TEST_F(SkinsAndIncludedFiles, WithoutSkinsTheSkinConstantIsIgnored)
{
    ASSERT_TRUE(BuildWithSkins("skins-main.xml", "no-such-skins/")) << mBuilder->GetBuildError();
    EXPECT_TRUE(Shared().mSkins.empty());
    EXPECT_EQ(SkinConstant(), "<undefined>");
    EXPECT_EQ(mLog.LinesWith("[UIBuilder] Found __SKIN__ macro definition but no skins are available. Let's ignore it.")
                  .size(),
              2u);
    EXPECT_EQ(StoredSkin(0), "<none>");
}

TEST_F(SkinsAndIncludedFiles, MalformedSkinsFailTheBuild)
{
    EXPECT_FALSE(BuildWithSkins("minimal.xml", "skins-bad/"));
    EXPECT_THAT(mBuilder->GetBuildError(),
                StartsWith("[XML] Error on parse file minimal.xml : Missing attribut filename which is mandatory for "
                           "subskin("));
    EXPECT_FALSE(BuildWithSkins("skins-default-unknown.xml", "skins-basic/"));
    EXPECT_THAT(mBuilder->GetBuildError(),
                StartsWith("[XML] Error on parse file skins-default-unknown.xml : [UIBuilder] Default value for "
                           "__SKIN__ macro is not a valid skin (Z)("));
}

TEST_F(SkinsAndIncludedFiles, SetSkinStoresAKnownNewChoiceForTheBuildersSlot)
{
    for (const int slot : {0, 1})
    {
        mPresets.mPreferences.clear();
        mPresets.mSaves = 0;
        StoreSkin(0, "Dark");
        ASSERT_TRUE(BuildWithSkins("minimal.xml", "skins-sub/", slot)) << mBuilder->GetBuildError();
        mBuilder->SetSkin("Dark", true);    // the current skin
        mBuilder->SetSkin("Missing", true); // no such skin
        EXPECT_EQ(mPresets.mSaves, 0);
        mBuilder->SetSkin("Light", true); // no base view: stored, no rebuild
        EXPECT_EQ(StoredSkin(slot), "Light") << slot;
        EXPECT_EQ(mPresets.mSaves, 1);
        EXPECT_EQ(Shared().mCurrentSkin, "Dark"); // the next build takes the choice
    }
}

TEST_F(SkinsAndIncludedFiles, LowerCaseExtensions)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Main.XML", ".xml"},   {"a/b.c/name", ""}, {"/x/archive.tar.GZ", ".gz"},
        {".hidden", ".hidden"}, {"folder/", ""},    {"", ""},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(ui::GetLowerCaseExtension(path), extension) << path;
    EXPECT_EQ(ui::kSkinsFolder, "gui_xml/skins/");
    EXPECT_EQ(MakeBuilder().GetSkinsFolder(), "gui_xml/skins/");
}

TEST_F(SkinsAndIncludedFiles, IncludedStyleAndTemplateFilesReadTheirConstants)
{
    auto& builder = MakeBuilder();
    Quilvane::ParsedXmlDocument styles("<predef-xml-file filename=\"included-styles.xml\"/>", false, "inline");
    builder.Styles().ReadPredefinedStyleFile(styles.FirstNode());
    EXPECT_EQ(builder.GetShared().mNumericConstants.at("STYLE_SIZE"), 12.0);
    Quilvane::ParsedXmlDocument templates("<template-xml-file filename=\"included-templates.xml\"/>", false, "inline");
    builder.ReadTemplateFile(templates.FirstNode());
    EXPECT_EQ(builder.GetShared().mStringConstants.at("TEMPLATE_TEXT"), "t");
    EXPECT_EQ(builder.GetCurrentXMLFile(), "");
}

TEST_F(SkinsAndIncludedFiles, IncludedFileFailuresNameTheFile)
{
    const struct
    {
        std::string element;
        std::string message;
        std::string currentFile;
    } cases[] = {
        {"<template-xml-file filename=\"included-no-templates.xml\"/>", "template-xml-file: No node templates found(",
         "included-no-templates.xml"},
        {"<template-xml-file/>", "Attribute (filename) required not defined(", ""},
        {"<predef-xml-file filename=\"absent.xml\"/>", "template-xml-file: File absent.xml not found(", "absent.xml"},
    };
    for (const auto& c : cases)
    {
        auto& builder = MakeBuilder();
        Quilvane::ParsedXmlDocument element(std::string(c.element), false, "inline");
        try
        {
            const std::string tag = element.FirstNode()->name();
            if (tag == "template-xml-file")
                builder.ReadTemplateFile(element.FirstNode());
            else
                builder.Styles().ReadPredefinedStyleFile(element.FirstNode());
            ADD_FAILURE() << c.element << " was read";
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_THAT(error.what(), StartsWith(c.message)) << c.element;
        }
        EXPECT_EQ(builder.GetCurrentXMLFile(), c.currentFile) << c.element;
    }
}
} // namespace
