// The missing-sample popup: rows follow the statuses its samples managers
// report (it opens and closes itself), a row's path is drawn once, rows
// scale with its width, managers come and go, rows beyond the parent's
// height scroll between the popup's top and bottom parts (the popup stays
// inside its parent), "Locate" hands the chosen file to the managers of
// every row of the same path, and "Reimport" copies the chosen file next to the
// missing path only inside the samples folder: a preset path that leads out
// of it is refused with a message and nothing is written.

#include "DialogsTestSupport.h"

#include "dialogs/SampleMissingPopup.h"
#include "dialogs/MessagePopup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace dialogstest
{
namespace
{
namespace fs = std::filesystem;

class FakeSamplesManager : public jql::ISamplesManager
{
public:
    struct Call
    {
        std::string mPath;
        std::int32_t mId;
        bool mApply;
        bool operator==(const Call& other) const
        {
            return mPath == other.mPath && mId == other.mId && mApply == other.mApply;
        }
    };

    std::vector<std::int32_t> GetSampleIds() const override { return mIds; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav", ".aif"}; }
    std::string GetSamplesFolder() const override { return mFolder; }
    std::int32_t SetSamplePath(const std::string& path, std::int32_t id, bool apply) override
    {
        mCalls.push_back({path, id, apply});
        if (mReportsItself)
            Report(id, mReportedStatus, path);
        return mAnswer;
    }

    void Report(std::int32_t id, std::int32_t status, const std::string& path)
    {
        const auto listeners = mListeners;
        for (IListener* listener : listeners)
            listener->OnSampleStatusChanged(id, status, path);
    }

    std::vector<std::int32_t> mIds{1, 2, 3};
    std::string mFolder;
    std::int32_t mAnswer = 0;
    bool mReportsItself = false;
    std::int32_t mReportedStatus = 0;
    std::vector<Call> mCalls;
};

class SampleMissingPopupTest : public DialogsFixture
{
protected:
    ~SampleMissingPopupTest() override
    {
        // The popup goes before the managers it listens to.
        mView.reset();
        mBuilder.reset();
        mRoot.reset();
    }

    void BuildPopup(const std::string& file)
    {
        ASSERT_TRUE(Build(file)) << mBuilder->GetBuildError();
        mPopup = &Find<jql::SampleMissingPopup>("SampleMissingPopup");
        mPopup->SetFileChooser([this](const std::string& title, const juce::File& start, const std::string& filter) {
            mAsked.push_back({title, start.getFullPathName().toStdString(), filter});
            return mChosen;
        });
        mPopup->AddSamplesManager(&mManager);
    }

    /** Where a row's control lies in the popup. */
    juce::Rectangle<int> InPopup(const juce::Component& control) const
    {
        return mPopup->getLocalArea(&control, control.getLocalBounds());
    }

    static void WriteFile(const fs::path& path, const std::string& content)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }

    static std::string ReadFile(const fs::path& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    FakeSamplesManager mManager;
    jql::SampleMissingPopup* mPopup = nullptr;
    std::optional<juce::File> mChosen;
    std::vector<std::vector<std::string>> mAsked;
};

TEST_F(SampleMissingPopupTest, RowsFollowTheReportedStatusesAndThePopupOpensAndClosesItself)
{
    BuildPopup("sample-missing.xml");
    mPopup->AddSamplesManager(&mManager);
    EXPECT_EQ(mManager.GetListeners().size(), 1u);

    mManager.Report(1, 3, "/s/a.wav");
    ASSERT_EQ(mPopup->GetRowCount(), 1u);
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetRowButton(0).GetText(), "Locate");
    EXPECT_EQ(mPopup->GetRowTextBox(0).GetText(), "/s/a.wav");
    EXPECT_EQ(mPopup->getHeight(), 60 + 60 + 100);

    mManager.Report(2, 3, "/s/b.wav");
    mManager.Report(1, 3, "/s/a2.wav");
    ASSERT_EQ(mPopup->GetRowCount(), 2u);
    EXPECT_EQ(mPopup->GetRowPath(0), "/s/a2.wav");
    EXPECT_EQ(mPopup->GetRowTextBox(0).GetText(), "/s/a2.wav");
    EXPECT_EQ(mPopup->getHeight(), 60 + 60 + 200);

    // A resolved status without a row changes nothing.
    mManager.Report(3, 7, "/s/c.wav");
    EXPECT_EQ(mPopup->GetRowCount(), 2u);
    mManager.Report(1, 0, "/s/a2.wav");
    EXPECT_TRUE(mPopup->isVisible());
    mManager.Report(2, 9, "");
    EXPECT_EQ(mPopup->GetRowCount(), 0u);
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_EQ(mPopup->getHeight(), 120);

    // Ok hides and keeps the rows; a removal while hidden does not show it.
    mManager.Report(1, 1, "/s/a.wav");
    mManager.Report(2, 1, "/s/b.wav");
    EXPECT_TRUE(mPopup->isVisible());
    Click(*mPopup->GetOkButton());
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetRowCount(), 2u);
    mManager.Report(1, 0, "/s/a.wav");
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetRowCount(), 1u);
}

TEST_F(SampleMissingPopupTest, RowsMarginsAndFontsScaleWithThePopupsWidth)
{
    BuildPopup("sample-missing.xml");
    mManager.Report(1, 3, "/s/a.wav");
    const jql::TextBox& box = mPopup->GetRowTextBox(0);
    const jql::Button& button = mPopup->GetRowButton(0);
    EXPECT_EQ(InPopup(box), juce::Rectangle<int>(17, 70, 480, 80));
    EXPECT_EQ(InPopup(button), juce::Rectangle<int>(514, 70, 69, 80));
    EXPECT_FLOAT_EQ(box.GetFont().getHeightInPoints(), 12.0f);
    EXPECT_FLOAT_EQ(button.GetFont().getHeightInPoints(), 15.0f);
    EXPECT_EQ(box.GetTextColour(), juce::Colour(0xFFF0E0D0));
    EXPECT_EQ(box.GetBackgroundColour(), juce::Colour(0xFF102030));
    EXPECT_EQ(button.GetBackgroundColour(), juce::Colour(0xFF102030));
    // "#00FFFFFF" is no colour: the button keeps its own hover colour.
    EXPECT_EQ(button.GetHoverColour(), juce::Colour(0));

    mPopup->setSize(1200, mPopup->getHeight());
    mPopup->LayoutChildren();
    EXPECT_EQ(mPopup->getHeight(), 120 + 120 + 200);
    EXPECT_EQ(InPopup(box), juce::Rectangle<int>(35, 140, 960, 160));
    EXPECT_EQ(Find<ui::SmartComponent>("SampleMissingPopup Bottom").getY(), 440 - 120);
    EXPECT_FLOAT_EQ(box.GetFont().getHeightInPoints(), 24.0f);
}

/** The component painted with its children over the colour. */
juce::Image PaintedOver(juce::Component& component, juce::Colour background)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, false);
    return image;
}

/** Pixels of the image that differ clearly from the colour (ink of a text). */
int CountInk(const juce::Image& image, juce::Colour background)
{
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            if (std::abs(pixel.getRed() - background.getRed()) + std::abs(pixel.getGreen() - background.getGreen()) +
                    std::abs(pixel.getBlue() - background.getBlue()) >
                120)
                ++ink;
        }
    return ink;
}

TEST_F(SampleMissingPopupTest, ARowsPathIsDrawnOnce)
{
    BuildPopup("sample-missing.xml");
    mManager.Report(1, 3, "/Samples/Drums/Kick.wav");
    mManager.Report(2, 3, "/Samples/Keys/Piano C3.wav");
    const juce::Colour background(0xFF102030);
    const std::string picture = testsupport::FreshScratchFolder("sample-missing-rows") + "/rows.png";
    {
        juce::FileOutputStream out{juce::File(picture)};
        juce::PNGImageFormat().writeImageToStream(mPopup->createComponentSnapshot(mPopup->getLocalBounds()), out);
    }
    RecordProperty("picture", picture);
    for (std::size_t row = 0; row < 2; ++row)
    {
        SCOPED_TRACE(row);
        jql::TextBox& box = mPopup->GetRowTextBox(row);
        juce::TextEditor& editor = box.GetEditor();
        // Over the text's area the box draws its background and its editor's
        // text, not a second copy of the text beside it.
        const int editorInk = CountInk(PaintedOver(editor, background), background);
        const int boxInk = CountInk(PaintedOver(box, background).getClippedImage(editor.getBounds()), background);
        EXPECT_GT(editorInk, 100);
        EXPECT_LT(boxInk, editorInk * 11 / 10) << "the path is drawn twice";
        EXPECT_GT(boxInk, editorInk * 9 / 10);
    }
}

TEST_F(SampleMissingPopupTest, RowsBeyondTheParentsHeightScrollAndTheOkButtonStaysInside)
{
    // The parent is 600 high: the two parts and eight rows would need 920.
    BuildPopup("sample-missing.xml");
    mManager.mIds = {1, 2, 3, 4, 5, 6, 7, 8};
    mPopup->RemoveSamplesManager(&mManager);
    mPopup->AddSamplesManager(&mManager);
    for (std::int32_t id = 1; id <= 8; ++id)
        mManager.Report(id, 3, "/s/" + std::to_string(id) + ".wav");
    ASSERT_EQ(mPopup->GetRowCount(), 8u);
    EXPECT_EQ(mPopup->getHeight(), 600);
    // The parent's layout puts the popup back at its GUI-file size: it takes its height again.
    Find<ui::SmartComponent>("panel").LayoutChildren();
    const juce::Component& parent = *mPopup->getParentComponent();
    EXPECT_TRUE(parent.getLocalBounds().contains(mPopup->getBounds())) << mPopup->getBounds().toString();
    const juce::Rectangle<int> ok = InPopup(*mPopup->GetOkButton());
    EXPECT_TRUE(mPopup->getLocalBounds().contains(ok)) << ok.toString();

    // The rows' area lies between the parts and scrolls to the last row, whose
    // controls then show whole above the bottom part, as wide as before.
    juce::Viewport& view = mPopup->GetRowsView();
    const auto& bottom = Find<ui::SmartComponent>("SampleMissingPopup Bottom");
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 60, 600, 600 - 60 - 60));
    EXPECT_EQ(bottom.getY(), 600 - 60);
    EXPECT_TRUE(view.canScrollVertically());
    EXPECT_GE(InPopup(mPopup->GetRowButton(7)).getY(), bottom.getY());
    view.setViewPosition(0, view.getViewedComponent()->getHeight());
    const juce::Rectangle<int> last = InPopup(mPopup->GetRowButton(7));
    EXPECT_EQ(last.getWidth(), 69);
    EXPECT_GE(last.getY(), 60);
    EXPECT_LE(last.getBottom(), bottom.getY());
    EXPECT_EQ(InPopup(mPopup->GetRowTextBox(7)).getX(), 17);

    // Fewer rows: the popup shrinks back and nothing scrolls.
    for (std::int32_t id = 3; id <= 8; ++id)
        mManager.Report(id, 0, "/s/" + std::to_string(id) + ".wav");
    EXPECT_EQ(mPopup->getHeight(), 60 + 60 + 200);
    EXPECT_FALSE(view.canScrollVertically());
    EXPECT_EQ(InPopup(mPopup->GetRowTextBox(0)), juce::Rectangle<int>(17, 70, 480, 80));
}

TEST_F(SampleMissingPopupTest, ARemovedManagerTakesItsRowsAndAReplacementIsAttached)
{
    BuildPopup("sample-missing.xml");
    FakeSamplesManager other;
    other.mIds = {7};
    mPopup->AddSamplesManager(&other);
    mManager.Report(1, 3, "/s/a.wav");
    other.Report(7, 3, "/s/g.wav");
    ASSERT_EQ(mPopup->GetRowCount(), 2u);

    mPopup->OnSamplesManagerRemoved(&mManager);
    EXPECT_TRUE(mManager.GetListeners().empty());
    ASSERT_EQ(mPopup->GetRowCount(), 1u);
    EXPECT_EQ(mPopup->GetRowId(0), 7);

    FakeSamplesManager replacement;
    replacement.mIds = {8};
    mPopup->OnSamplesManagerReplaced(&other, &replacement);
    EXPECT_EQ(mPopup->GetRowCount(), 0u);
    EXPECT_TRUE(other.GetListeners().empty());
    EXPECT_EQ(replacement.GetListeners().size(), 1u);
    mPopup->OnSamplesManagerRemoved(&replacement);
}

TEST_F(SampleMissingPopupTest, LocateAfterTheClickRelocatesEveryRowOfTheSamePathInRowOrder)
{
    BuildPopup("sample-missing.xml");
    mManager.Report(1, 3, "/s/pad.wav");
    mManager.Report(2, 3, "/s/other.wav");
    mManager.Report(3, 3, "/s/pad.wav");
    mChosen = juce::File("/picked/pad.wav");

    Click(mPopup->GetRowButton(0));
    // The chooser opens from the message loop, once the click is handled.
    EXPECT_TRUE(mAsked.empty());
    ASSERT_TRUE(RunMessageLoopUntil([this] { return !mAsked.empty(); }, 3000));
    EXPECT_EQ(mAsked[0], (std::vector<std::string>{"Locate Sample pad.wav", "/s/pad.wav", "*.wav;*.aif"}));
    using Call = FakeSamplesManager::Call;
    EXPECT_EQ(mManager.mCalls, (std::vector<Call>{{"/picked/pad.wav", 1, true}, {"/picked/pad.wav", 3, true}}));
    ASSERT_EQ(mPopup->GetRowCount(), 1u);
    EXPECT_EQ(mPopup->GetRowId(0), 2);

    // A status that keeps the row shows the new path in it; a cancelled
    // chooser changes nothing.
    mManager.mAnswer = 4;
    mChosen = juce::File("/picked/other.wav");
    mPopup->LocateSample(2, "/s/other.wav");
    ASSERT_EQ(mPopup->GetRowCount(), 1u);
    EXPECT_EQ(mPopup->GetRowTextBox(0).GetText(), "/picked/other.wav");
    mChosen.reset();
    mPopup->LocateSample(2, "/picked/other.wav");
    EXPECT_EQ(mManager.mCalls.size(), 3u);
}

TEST_F(SampleMissingPopupTest, AManagerThatReportsTheChangeItselfIsNotReportedASecondTime)
{
    BuildPopup("sample-missing.xml");
    mManager.Report(1, 3, "/s/pad.wav");
    mManager.mReportsItself = true;
    mManager.mReportedStatus = 0;
    // Its answer would keep the row, if the popup reported it again.
    mManager.mAnswer = 3;
    mChosen = juce::File("/picked/pad.wav");
    mPopup->LocateSample(1, "/s/pad.wav");
    EXPECT_EQ(mManager.mCalls.size(), 1u);
    EXPECT_EQ(mPopup->GetRowCount(), 0u);
    EXPECT_FALSE(mPopup->isVisible());
}

TEST_F(SampleMissingPopupTest, ReimportCopiesTheChosenFileIntoTheMissingFolderInsideTheSamplesFolder)
{
    BuildPopup("sample-reimport.xml");
    ASSERT_TRUE(mPopup->IsCopyNoRelocate());
    const fs::path scratch = testsupport::FreshScratchFolder("reimport");
    mManager.mFolder = (scratch / "samples").string();
    fs::create_directories(mManager.mFolder);
    const fs::path chosen = scratch / "elsewhere" / "pad.wav";
    WriteFile(chosen, "RIFF pad");
    mChosen = juce::File(chosen.string());

    const fs::path missing = scratch / "samples" / "Lost" / "pad.wav";
    mManager.Report(1, 3, missing.string());
    EXPECT_EQ(mPopup->GetRowButton(0).GetText(), "Reimport");
    mPopup->LocateSample(1, missing.string());
    EXPECT_EQ(ReadFile(missing), "RIFF pad");
    ASSERT_EQ(mManager.mCalls.size(), 1u);
    EXPECT_EQ(mManager.mCalls[0].mPath, missing.string());

    // A file already there is not overwritten: the sample points to the
    // chosen file instead.
    const fs::path kept = scratch / "samples" / "Kept" / "pad.wav";
    WriteFile(kept, "older pad");
    mManager.Report(2, 3, kept.string());
    mPopup->LocateSample(2, kept.string());
    EXPECT_EQ(ReadFile(kept), "older pad");
    ASSERT_EQ(mManager.mCalls.size(), 2u);
    EXPECT_EQ(mManager.mCalls[1].mPath, chosen.string());
}

TEST_F(SampleMissingPopupTest, ReimportOutsideTheSamplesFolderIsRefusedWithAMessageAndWritesNothing)
{
    BuildPopup("sample-reimport.xml");
    const fs::path scratch = testsupport::FreshScratchFolder("reimport-outside");
    const fs::path samples = scratch / "samples";
    fs::create_directories(samples);
    fs::create_directories(scratch / "linked");
    fs::create_directory_symlink(scratch / "linked", samples / "link");
    fs::create_directory_symlink(scratch / "nowhere", samples / "dangling");
    const fs::path chosen = scratch / "elsewhere" / "pad.wav";
    WriteFile(chosen, "RIFF pad");
    mChosen = juce::File(chosen.string());

    struct Case
    {
        std::string mFolder;
        std::string mMissing;
        fs::path mNotCreated;
    };
    const Case cases[] = {
        {samples.string(), (scratch / "outside" / "pad.wav").string(), scratch / "outside"},
        {samples.string(), (samples / ".." / "up" / "pad.wav").string(), scratch / "up"},
        {samples.string(), (samples / "link" / "sub" / "pad.wav").string(), scratch / "linked" / "sub"},
        {samples.string(), (samples / "dangling" / "sub" / "pad.wav").string(), scratch / "nowhere"},
        {samples.string(), "relative/pad.wav", fs::path("relative")},
        {samples.string() + "-other", (scratch / "samples-other2" / "pad.wav").string(), scratch / "samples-other2"},
        {"", (samples / "Lost" / "pad.wav").string(), samples / "Lost"},
    };
    auto& messages = Find<jql::MessagePopup>("MessagePopup");
    for (const Case& c : cases)
    {
        mManager.mFolder = c.mFolder;
        mManager.Report(1, 3, c.mMissing);
        messages.Hide();
        const std::size_t refusals = mLog.LinesWith("Reimport refused").size();
        mPopup->LocateSample(1, c.mMissing);
        EXPECT_TRUE(mManager.mCalls.empty()) << c.mMissing;
        EXPECT_FALSE(fs::exists(c.mNotCreated)) << c.mMissing;
        ASSERT_EQ(mPopup->GetRowCount(), 1u);
        EXPECT_EQ(mPopup->GetRowPath(0), c.mMissing);
        EXPECT_EQ(mLog.LinesWith("Reimport refused").size(), refusals + 1) << c.mMissing;
        EXPECT_TRUE(messages.IsShowing()) << c.mMissing;
        EXPECT_EQ(messages.GetTitleText(), "Error");
        EXPECT_NE(messages.GetMessageText().find("outside the samples folder"), std::string::npos);
        EXPECT_NE(messages.GetMessageText().find(c.mMissing), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(scratch / "linked"));
}
} // namespace
} // namespace dialogstest
