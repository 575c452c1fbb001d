// The side files of the column browsers on real files: the placeholder
// entry, reorder lines (moves, deletions withheld in legacy mode, ill-formed
// lines skipped), the list of known top-level categories, the
// regroup-and-rename prefixes, carriage returns kept, and the random
// restriction groups.

#include "MultiColumnBrowser/MCBSideFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace MCBSideFilesTest
{
using Quilvane::JuceQuilvaneLib::MCBTreeNode;
namespace SideFiles = Quilvane::JuceQuilvaneLib::MCBSideFiles;
namespace fs = std::filesystem;

class MCBSideFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = fs::temp_directory_path() / ("mcb_side_files_" + std::string(info->name()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        mRoot = std::make_unique<MCBTreeNode>("", false);
        mRoot->SetDepth(-1);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string Write(const std::string& name, const std::string& text)
    {
        const auto path = (mFolder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    MCBTreeNode& Add(MCBTreeNode& folder, const std::string& name, bool leaf)
    {
        auto node = std::make_unique<MCBTreeNode>(name, leaf);
        auto& added = *node;
        folder.AddChild(node);
        return added;
    }
    std::vector<std::string> Names(const std::string& path)
    {
        std::vector<std::string> names;
        auto* folder = mRoot->FindByPath(path);
        for (std::size_t i = 0; folder != nullptr && i < folder->GetChildCount(); ++i)
            names.emplace_back(folder->GetChild(i)->GetName());
        return names;
    }

    fs::path mFolder;
    std::unique_ptr<MCBTreeNode> mRoot;
};

TEST_F(MCBSideFilesTest, FieldsDropEmptyPiecesAndLinesAreKeptWhole)
{
    EXPECT_EQ(SideFiles::SplitFields(";a;;b;"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_TRUE(SideFiles::SplitFields("").empty());
    std::vector<std::string> lines;
    EXPECT_TRUE(
        SideFiles::ReadLines(Write("l.txt", "a\r\n\n b \nlast"), [&](const std::string& l) { lines.push_back(l); }));
    EXPECT_EQ(lines, (std::vector<std::string>{"a\r", "", " b ", "last"}));
    EXPECT_FALSE(SideFiles::ReadLines((mFolder / "missing.txt").string(), [](const std::string&) {}));
}

TEST_F(MCBSideFilesTest, TheDummyItemIsMadeOrFoundAndMarked)
{
    struct Case
    {
        std::string text;
        bool miscExists;
    };
    for (const Case& c : {Case{"Misc//None", false}, Case{"/Misc///None/", false}, Case{"Misc/None", true}})
    {
        SetUp();
        if (c.miscExists)
            Add(*mRoot, "Misc", false);
        auto* dummy = SideFiles::AddDummyItem(*mRoot, c.text);
        ASSERT_EQ(dummy, mRoot->FindByPath("Misc/None")) << c.text;
        EXPECT_TRUE(dummy->IsDummy());
        EXPECT_TRUE(dummy->IsLeaf());
        EXPECT_EQ(dummy->GetDepth(), 1);
        EXPECT_FALSE(mRoot->FindByPath("Misc")->IsLeaf());
        EXPECT_EQ(Names(""), (std::vector<std::string>{"Misc"})) << c.text;
    }
    SetUp();
    auto* same = SideFiles::AddDummyItem(*mRoot, "A//A");
    EXPECT_EQ(same, mRoot->FindByPath("A/A"));
    EXPECT_FALSE(mRoot->FindByPath("A")->IsLeaf());
    auto& existing = Add(*mRoot, "Here", true);
    EXPECT_EQ(SideFiles::AddDummyItem(*mRoot, "Here"), &existing);
    EXPECT_TRUE(existing.IsDummy());
    EXPECT_EQ(SideFiles::AddDummyItem(*mRoot, "Here/Below"), nullptr);
}

TEST_F(MCBSideFilesTest, TheReorderFileMovesAndDeletesUnlessLegacyIsActive)
{
    const std::string lines[] = {"Piano;Keys;Acoustic", "Piano;Keys;##LEGACY"};
    for (const bool legacy : {false, true})
        for (const auto& line : lines)
        {
            SetUp();
            auto& keys = Add(*mRoot, "Keys", false);
            Add(keys, "Piano", true);
            Add(keys, "Organ", true);
            mRoot->ApplyRegroupEntries(SideFiles::ReadReorderEntries(Write("r.txt", line + "\n"), legacy));
            const bool moves = line.find("Acoustic") != std::string::npos;
            const bool deletes = !moves && !legacy;
            EXPECT_EQ(mRoot->FindByPath("Acoustic/Piano") != nullptr, moves) << line << legacy;
            EXPECT_EQ(mRoot->FindByPath("Keys/Piano") != nullptr, !moves && !deletes) << line << legacy;
            EXPECT_NE(mRoot->FindByPath("Keys/Organ"), nullptr);
        }
}

TEST_F(MCBSideFilesTest, IllFormedReorderLinesAreSkippedAndTheRestUsed)
{
    const auto entries = SideFiles::ReadReorderEntries(
        Write("r.txt", "Piano;Keys\n\nPiano;;Acoustic\nA;Keys;G1;extra\nB;Keys;G2;\nC;/;G3\nD;Keys;G4\r\n"), false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].folderPath, "Keys");
    ASSERT_EQ(entries[0].rules.size(), 3u);
    EXPECT_EQ(entries[0].rules[0].childName, "A");
    EXPECT_EQ(entries[0].rules[0].groupPath, "G1");
    EXPECT_EQ(entries[0].rules[1].groupPath, "G2");
    // The carriage return stays part of the group's name.
    EXPECT_EQ(entries[0].rules[2].groupPath, "G4\r");
    EXPECT_EQ(entries[1].folderPath, "/");
}

TEST_F(MCBSideFilesTest, UnlistedCategoriesMoveIntoTheCatchAllGroup)
{
    for (const auto* name : {"Bass", "Keys", "Weird", "Odd"})
        Add(Add(*mRoot, name, false), "x", true);
    SideFiles::MoveUnlistedCategories(*mRoot, Write("known.txt", "Bass\nKeys\nStrings\r\n"), "Other/Misc");
    EXPECT_EQ(Names(""), (std::vector<std::string>{"Bass", "Keys", "Other"}));
    EXPECT_EQ(Names("Other/Misc"), (std::vector<std::string>{"Weird", "Odd"}));

    // A list that cannot be read knows no name.
    SetUp();
    Add(Add(*mRoot, "Bass", false), "x", true);
    SideFiles::MoveUnlistedCategories(*mRoot, (mFolder / "missing.txt").string(), "Other");
    EXPECT_EQ(Names("Other"), (std::vector<std::string>{"Bass"}));
}

TEST_F(MCBSideFilesTest, RegroupAndRenameMovesPrefixedChildren)
{
    auto& keys = Add(*mRoot, "Keys", false);
    for (const auto* name : {"EP_Rhodes", "EP-Wurli", "Grand", "EPx"})
        Add(keys, name, true);
    auto& pads = Add(*mRoot, "Pads", false);
    Add(pads, "W_Warm", true);
    mRoot->GroupChildrenByPrefix(SideFiles::ReadRegroupAndRenameEntries(
        Write("g.txt", "Keys;Pianos;EP\nKeys;Pianos;Gr;extra\nPads;Soft;W\r\n")));
    EXPECT_EQ(Names("Pianos"), (std::vector<std::string>{"Rhodes", "Wurli", "EPx"}));
    EXPECT_EQ(Names("Keys"), (std::vector<std::string>{"Grand"}));
    // A prefix ending in a carriage return matches nothing.
    EXPECT_EQ(Names("Pads"), (std::vector<std::string>{"W_Warm"}));
}

TEST_F(MCBSideFilesTest, TheRestrictionGroupsTheCategoriesRandomSelectionDrawsFrom)
{
    for (const auto* name : {"Keys", "Organs", "Strings"})
        Add(Add(*mRoot, name, false), std::string(name) + "1", true);
    const auto file = Write("rand.txt", "Keys;Organs;Nowhere\nBrass;Winds\n");
    const auto under = [&](const std::string& category) {
        std::vector<std::string> names;
        for (auto* node : SideFiles::RandomCandidateRoots(*mRoot, file, mRoot->FindByPath(category)))
            names.emplace_back(node->GetName());
        return names;
    };
    EXPECT_EQ(under("Keys"), (std::vector<std::string>{"Keys", "Organs"}));
    EXPECT_EQ(under("Organs"), (std::vector<std::string>{"Keys", "Organs"}));
    EXPECT_EQ(under("Strings"), (std::vector<std::string>{""}));
    for (int i = 0; i < 20; ++i)
    {
        auto* leaf =
            MCBTreeNode::PickRandomLeaf(SideFiles::RandomCandidateRoots(*mRoot, file, mRoot->FindByPath("Keys")));
        ASSERT_NE(leaf, nullptr);
        EXPECT_NE(leaf->GetParent()->GetName(), "Strings");
    }
}

TEST_F(MCBSideFilesTest, SimilarLeavesAreMergedIntoGroups)
{
    auto& synth = Add(*mRoot, "Synth", false);
    for (const auto* name : {"Bass - Deep", "Lead", "bass - Wide", "A - B - C"})
        Add(synth, name, true);
    Add(synth, "Empty", false);
    SideFiles::MergeSimilarNodes(*mRoot, " - ");
    EXPECT_EQ(Names("Synth"), (std::vector<std::string>{"Lead", "A", "Bass"}));
    EXPECT_EQ(Names("Synth/Bass"), (std::vector<std::string>{"Deep", "Wide"}));
    EXPECT_EQ(mRoot->FindByPath("Synth/Bass/Wide")->GetDepth(), 2);
    EXPECT_NE(mRoot->FindByPath("Synth/A/B/C"), nullptr);

    // A first-column folder of the prefix's name takes the leaves.
    SetUp();
    auto owned = std::make_unique<MCBTreeNode>("Bass", "bassdir", false);
    auto& bass = *owned;
    mRoot->AddChild(owned);
    Add(bass, "Old", true);
    auto& keys = Add(*mRoot, "Keys", false);
    Add(keys, "Bass - Deep", true);
    SideFiles::MergeSimilarNodes(*mRoot, " - ");
    EXPECT_EQ(Names("Bass"), (std::vector<std::string>{"Old", "Deep"}));
    EXPECT_TRUE(Names("Keys").empty());
    EXPECT_EQ(bass.GetPathSegment(), "");
    EXPECT_EQ(mRoot->FindByPath("Bass/Old")->GetPathSegment(), "bassdir/Old");
}
} // namespace MCBSideFilesTest
