// The builders of one process share the parsed document of a GUI file they
// read alike: the editors of several instances parse it once, each builds
// its own tree from it, and each keeps it for its waiting pages.

#include "BuilderTestSupport.h"

#include "DeclarativeUI/ParsedGuiDocuments.h"
#include "DeclarativeUI/UIBuilder.h"
#include "actions/TabbedGroup.h"
#include "stlutils.h"

#include <gmock/gmock.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::TabbedGroup;
using Quilvane::JuceQuilvaneLib::DeclarativeUI::ParsedGuiDocuments;

/** A second editor of the process: its own root and builder. */
struct OtherEditor
{
    OtherEditor(FakePresetManager& presets, FakeMidiLayout& midi) : mRoot(std::make_unique<ui::SmartComponent>("root"))
    {
        mRoot->setSize(800, 600);
        mBuilder = std::make_unique<ui::UIBuilder>(&presets, &midi, mRoot.get(), 0);
    }
    ~OtherEditor()
    {
        mBuilder.reset();
        mRoot.reset();
    }
    bool Build(const std::string& path) { return mBuilder->BuildUI(path, "", "", true, nullptr); }
    ui::SmartComponent* Find(const std::string& name) { return mBuilder->FindComponent(name); }
    void ShowPage(int page)
    {
        auto* group = dynamic_cast<TabbedGroup*>(mBuilder->GetShared().mActions.find("Pages")->second);
        ASSERT_NE(group, nullptr);
        group->SetActivePage(page, true);
    }

    std::unique_ptr<ui::SmartComponent> mRoot;
    std::unique_ptr<ui::UIBuilder> mBuilder;
};

class SharedGuiDocument : public BuilderFixture
{
protected:
    ~SharedGuiDocument() override
    {
        if (!mCopy.empty())
            std::filesystem::remove_all(std::filesystem::path(mCopy).parent_path());
    }

    /** A copy of the fixture of the waiting pages, its wide style `width` wide. */
    std::string WriteCopy(int width)
    {
        std::string text = Quilvane::stlutils::ReadFile(DataFolder() + "pages-when-shown.xml");
        const std::string style = "w=\"77\"";
        const auto at = text.find(style);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, style.size(), "w=\"" + std::to_string(width) + "\"");
        if (mCopy.empty())
        {
            char folder[] = "/tmp/shared-gui-document-XXXXXX";
            EXPECT_NE(mkdtemp(folder), nullptr);
            mCopy = std::string(folder) + "/pages.xml";
        }
        std::ofstream(mCopy, std::ios::trunc) << text;
        return mCopy;
    }

    std::string mCopy;
};

TEST_F(SharedGuiDocument, EditorsOfOneFileParseItOnceAndEachKeepsItForItsPages)
{
    const std::string path = DataFolder() + "pages-when-shown.xml";
    auto first = std::make_unique<OtherEditor>(mPresets, mMidi);
    OtherEditor second(mPresets, mMidi);
    const std::size_t before = ParsedGuiDocuments::ParseCount();
    ASSERT_TRUE(first->Build(path)) << first->mBuilder->GetBuildError();
    ASSERT_TRUE(second.Build(path)) << second.mBuilder->GetBuildError();
    EXPECT_EQ(ParsedGuiDocuments::ParseCount(), before + 1);

    // Each has a tree of its own.
    ASSERT_NE(first->Find("One Box"), nullptr);
    ASSERT_NE(second.Find("One Box"), nullptr);
    EXPECT_NE(first->Find("One Box"), second.Find("One Box"));
    EXPECT_EQ(first->Find("One Box")->getBounds(), second.Find("One Box")->getBounds());

    // The first builds a waiting page from the shared elements, then goes;
    // the second's page is built from them as the first's was.
    first->ShowPage(1);
    ASSERT_NE(first->Find("Left Box"), nullptr);
    const juce::Rectangle<int> firstBox = first->Find("Left Box")->getBounds();
    EXPECT_EQ(firstBox, juce::Rectangle<int>(5, 6, 77, 5));
    first.reset();
    second.ShowPage(1);
    ui::SmartComponent* box = second.Find("Left Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getBounds(), firstBox);
    EXPECT_EQ(box->getParentComponent(), second.Find("Page Two"));
    EXPECT_EQ(second.mBuilder->GetWaitingPageCount(), 1u);
    EXPECT_TRUE(mLog.LinesWith("Error").empty());
}

TEST_F(SharedGuiDocument, AChangedTextIsParsedAgainAndTheLastHolderTakesTheDocumentAlong)
{
    const std::string path = WriteCopy(77);
    auto first = std::make_unique<OtherEditor>(mPresets, mMidi);
    const std::size_t before = ParsedGuiDocuments::ParseCount();
    ASSERT_TRUE(first->Build(path)) << first->mBuilder->GetBuildError();

    // The same file, edited while the first editor holds its document.
    WriteCopy(78);
    auto second = std::make_unique<OtherEditor>(mPresets, mMidi);
    ASSERT_TRUE(second->Build(path)) << second->mBuilder->GetBuildError();
    EXPECT_EQ(ParsedGuiDocuments::ParseCount(), before + 2);
    second->ShowPage(1);
    ASSERT_NE(second->Find("Left Box"), nullptr);
    EXPECT_EQ(second->Find("Left Box")->getWidth(), 78);
    first->ShowPage(1);
    ASSERT_NE(first->Find("Left Box"), nullptr);
    EXPECT_EQ(first->Find("Left Box")->getWidth(), 77);

    // Once no builder holds the text's document, the next build parses it.
    first.reset();
    second.reset();
    OtherEditor third(mPresets, mMidi);
    ASSERT_TRUE(third.Build(path)) << third.mBuilder->GetBuildError();
    EXPECT_EQ(ParsedGuiDocuments::ParseCount(), before + 3);
}
TEST_F(SharedGuiDocument, AnEditorOpenedWhileAnotherHasBuiltPagesWaitsAsTheFirstDid)
{
    const std::string path = DataFolder() + "pages-when-shown.xml";
    OtherEditor first(mPresets, mMidi);
    const std::size_t before = ParsedGuiDocuments::ParseCount();
    ASSERT_TRUE(first.Build(path)) << first.mBuilder->GetBuildError();
    const std::size_t waiting = first.mBuilder->GetWaitingPageCount();
    first.ShowPage(1);
    // A page still waits, so the first keeps the document.
    ASSERT_NE(first.Find("Left Box"), nullptr);

    OtherEditor second(mPresets, mMidi);
    ASSERT_TRUE(second.Build(path)) << second.mBuilder->GetBuildError();
    EXPECT_EQ(ParsedGuiDocuments::ParseCount(), before + 1);
    EXPECT_EQ(second.mBuilder->GetWaitingPageCount(), waiting);
    // Looking up a name on a waiting page would build it: count its children.
    ASSERT_NE(second.Find("Page Two"), nullptr);
    EXPECT_EQ(second.Find("Page Two")->getNumChildComponents(), 0);
}

TEST_F(SharedGuiDocument, TextsDifferingOnlyInTheirLastBytesAreParsedApart)
{
    // Shorter than one step of the hash: every byte is in its tail.
    const std::string path = "/shared-gui-document/short.xml";
    const std::size_t before = ParsedGuiDocuments::ParseCount();
    const auto one = ParsedGuiDocuments::Get(path, "<a b=\"1\"/>");
    const auto two = ParsedGuiDocuments::Get(path, "<a b=\"2\"/>");
    EXPECT_NE(one, two);
    EXPECT_STREQ(two->FirstNode()->first_attribute("b")->value(), "2");
    // Past whole steps: the same size, the last byte differing.
    const std::string head(64, ' ');
    const auto three = ParsedGuiDocuments::Get(path, head + "<a b=\"3\"/> ");
    const auto four = ParsedGuiDocuments::Get(path, head + "<a b=\"3\"/>\n");
    EXPECT_NE(three, four);
    EXPECT_EQ(ParsedGuiDocuments::Get(path, head + "<a b=\"3\"/>\n"), four);
    EXPECT_EQ(ParsedGuiDocuments::ParseCount(), before + 4);
}
} // namespace
