// GUI resolutions: the "resolutions" element and its agreement with the size
// parameter, choosing a resolution (root size, user-interface scale, size
// parameter, image set, font scale, resizer buttons), stepping through them,
// and choosing one for a display area. The display is a seam of the builder.

#include "ActionsTestSupport.h"

#include "DeclarativeUI/IWindowResizer.h"
#include "DeclarativeUI/ViewComp.h"
#include "Utils/DefaultFontScale.h"
#include "Utils/QuilvaneImageManager.h"

#include <gmock/gmock.h>

#include <optional>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::QuilvaneImageManager;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace FontScale = Quilvane::JuceQuilvaneLib::DefaultFontScale;

/** A builder over the fake parameter model whose root is shown on a display
    of the test's choice (none by default). */
class ResolutionBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::optional<DisplayArea> FindRootDisplay() const override { return mDisplay; }
    std::optional<DisplayArea> mDisplay;
};

/** A resizer button that records the root's size when it is told. */
class RecordingResizer : public ui::IWindowResizer
{
public:
    explicit RecordingResizer(juce::Component& root) : mRoot(root) {}
    void OnResolutionChanged() override { mSizes.push_back(mRoot.getBounds().getBottomRight()); }
    juce::Component& mRoot;
    std::vector<juce::Point<int>> mSizes;
};

class Resolutions : public BuilderFixture
{
protected:
    Resolutions()
    {
        QuilvaneImageManager::GetInstance()->SetImageSize("");
        FontScale::Set(1.0f);
    }

    /** A new builder of the slot with the size parameters of the fixtures. */
    ResolutionBuilder& MakeResolutionBuilder(int slot = 0)
    {
        mBuilder.reset();
        auto builder = std::make_unique<ResolutionBuilder>(&mPresets, &mMidi, mRoot.get(), slot);
        mSize = &builder->AddParameter("Size", 9, {"50%", "75%", "100%"});
        mSingle = &builder->AddParameter("Single", 10, {"100%"});
        mBlank = &builder->AddParameter("Blank", 11, {"90 %", "100%"});
        mLarger = &builder->AddParameter("Larger", 12, {"50%", "100%", "200%"});
        ResolutionBuilder& result = *builder;
        mBuilder = std::move(builder);
        return result;
    }

    /** Builds data/<file> with a new builder of the slot; the build's answer. */
    bool BuildResolutions(const std::string& file, int slot = 0)
    {
        MakeResolutionBuilder(slot);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }

    ResolutionBuilder& Builder() { return static_cast<ResolutionBuilder&>(*mBuilder); }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& resolution : mBuilder->Resolutions().GetResolutions())
            names.push_back(resolution.mName);
        return names;
    }

    FakeParameter* mSize = nullptr;
    FakeParameter* mSingle = nullptr;
    FakeParameter* mBlank = nullptr;
    FakeParameter* mLarger = nullptr;
};

// A GUI laid out at "100%" that offers larger sizes too: the scale is each size's share of
// the reference, an unlisted name falls back to the reference's size, and a fit to an area
// keeps a chosen size that fits but otherwise opens no larger than the reference.
TEST_F(Resolutions, TheReferenceResolutionScalesTheLargerSizes)
{
    ASSERT_TRUE(BuildResolutions("resolutions-reference.xml")) << mBuilder->GetBuildError();
    ASSERT_NE(mBuilder->Resolutions().GetReferenceResolution(), nullptr);
    EXPECT_EQ(mBuilder->Resolutions().GetReferenceResolution()->mName, "100%");
    EXPECT_EQ(QuilvaneImageManager::GetInstance()->GetImageSize(), "100%") << "the reference's image set";
    const struct
    {
        const char* mName;
        float mScale;
        int mWidth;
    } sizes[] = {{"200%", 2.0f, 2400}, {"50%", 0.5f, 600}, {"100%", 1.0f, 1200}};
    for (const auto& row : sizes)
    {
        SCOPED_TRACE(row.mName);
        mBuilder->Resolutions().SetResolution(row.mName);
        EXPECT_FLOAT_EQ(mBuilder->Resolutions().GetScaleFactor(), row.mScale);
        EXPECT_EQ(mRoot->getWidth(), row.mWidth);
    }
    mBuilder->Resolutions().SetResolution("200%");
    mBuilder->Resolutions().SetResolution("33%");
    EXPECT_EQ(mRoot->getWidth(), 1200);
    EXPECT_EQ(mRoot->getHeight(), 800);

    const struct
    {
        const char* mLabel;
        float mSizeValue;
        int mWidth;
        int mHeight;
        const char* mChosen;
    } areas[] = {
        {"a chosen larger size that fits", 1.0f, 3000, 2000, "200%"},
        {"a chosen larger size that does not fit: the largest up to the reference", 1.0f, 2000, 1000, "100%"},
        {"a chosen size that does not fit: a smaller one", 0.5f, 1000, 700, "50%"},
        {"nothing fits: the first", 0.0f, 300, 200, "50%"},
    };
    for (const auto& row : areas)
    {
        SCOPED_TRACE(row.mLabel);
        mLarger->mValue = row.mSizeValue;
        mBuilder->Resolutions().ChooseResolutionForArea(row.mWidth, row.mHeight, 1.0f);
        EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), row.mChosen);
    }
    mLarger->mValue = 0.0f;
    mBuilder->Resolutions().ChooseResolutionForArea(3000, 2000, 1.0f);
    EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), "50%") << "the stored size fits";

    // Without a size parameter, a display with room for every size gets the reference.
    ASSERT_TRUE(BuildResolutions("resolutions-reference-unsized.xml")) << mBuilder->GetBuildError();
    mBuilder->Resolutions().ChooseResolutionForArea(5000, 5000, 1.0f);
    EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), "100%");
}

TEST_F(Resolutions, ChoosingAResolutionSizesTheRootAndMovesTheSizeParameter)
{
    const struct
    {
        const char* mName;
        float mScale;
        int mWidth;
        int mHeight;
        std::vector<float> mWrites;
    } cases[] = {
        {"75%", 0.75f, 900, 600, {0.5f}},
        {"50%", 0.5f, 600, 400, {0.0f}},
        {"100%", 1.0f, 1200, 800, {1.0f}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.mName);
        ASSERT_TRUE(BuildResolutions("resolutions-three.xml")) << mBuilder->GetBuildError();
        mSize->mValue = 0.25f;
        mSize->mWrites.clear();
        mBuilder->Resolutions().SetResolution(row.mName);
        EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), row.mName);
        EXPECT_FLOAT_EQ(mBuilder->Resolutions().GetScaleFactor(), row.mScale);
        EXPECT_FLOAT_EQ(FontScale::Get(), row.mScale);
        EXPECT_EQ(mRoot->getWidth(), row.mWidth);
        EXPECT_EQ(mRoot->getHeight(), row.mHeight);
        EXPECT_EQ(mSize->mWrites, row.mWrites);
    }
    // Already at the target value: the parameter is not written again.
    mSize->mWrites.clear();
    mBuilder->Resolutions().SetResolution("100%");
    EXPECT_TRUE(mSize->mWrites.empty());
}

TEST_F(Resolutions, TheScaleReachesTheRootsRenderingRecord)
{
    mRoot = std::make_unique<ui::ViewComp>("view");
    ASSERT_TRUE(BuildResolutions("resolutions-three.xml")) << mBuilder->GetBuildError();
    mBuilder->Resolutions().SetResolution("50%");
    auto& view = static_cast<ui::ViewComp&>(*mRoot);
    EXPECT_FLOAT_EQ(view.GetQuilvaneContext().mUiScale, 0.5f);
    EXPECT_EQ(view.GetRequestedHeight(), 400);
}

TEST_F(Resolutions, UnlistedNamesFallBackToTheLastSizeAndOnlyANamedOneLogs)
{
    const struct
    {
        const char* mName;
        std::size_t mLines;
    } cases[] = {{"", 0}, {"33%", 1}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.mName);
        ASSERT_TRUE(BuildResolutions("resolutions-three.xml")) << mBuilder->GetBuildError();
        mBuilder->Resolutions().SetResolution("50%");
        mSize->mWrites.clear();
        mLog.Clear();
        mBuilder->Resolutions().SetResolution(row.mName);
        EXPECT_EQ(mRoot->getWidth(), 1200);
        EXPECT_EQ(mRoot->getHeight(), 800);
        EXPECT_FLOAT_EQ(mBuilder->Resolutions().GetScaleFactor(), 0.5f);
        EXPECT_TRUE(mSize->mWrites.empty());
        EXPECT_EQ(mLog.LinesWith("not found in UIBuilder").size(), row.mLines);
    }
    EXPECT_EQ(mLog.LinesWith("[SetResolution] Resolution 33% not found in UIBuilder").size(), 1u);
}

TEST_F(Resolutions, ASingleResolutionTargetsZero)
{
    ASSERT_TRUE(BuildResolutions("resolutions-single.xml")) << mBuilder->GetBuildError();
    mSingle->mValue = 0.4f;
    mBuilder->Resolutions().SetResolution("100%");
    EXPECT_EQ(mSingle->mWrites, std::vector<float>{0.0f});
    EXPECT_EQ(mRoot->getWidth(), 800);
}

TEST_F(Resolutions, AChangeMadeDuringAChangeIsIgnored)
{
    ASSERT_TRUE(BuildResolutions("resolutions-three.xml")) << mBuilder->GetBuildError();
    // The controller answers the size parameter's change with SetResolution.
    std::function<void()> reaction = [this] { mBuilder->Resolutions().SetResolution("50%"); };
    mSize->mCallbacks.push_back(&reaction);
    mBuilder->Resolutions().SetResolution("75%");
    mSize->mCallbacks.pop_back();
    EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), "75%");
    EXPECT_EQ(mRoot->getWidth(), 900);
    EXPECT_EQ(mSize->mWrites, std::vector<float>{0.5f});
}

TEST_F(Resolutions, ResizerButtonsAreToldAfterTheRootIsSized)
{
    ASSERT_TRUE(BuildResolutions("resolutions-three.xml")) << mBuilder->GetBuildError();
    RecordingResizer first(*mRoot), second(*mRoot);
    mBuilder->Resolutions().GetResolutionListeners() = {&first, &second};
    mBuilder->Resolutions().SetResolution("75%");
    mBuilder->Resolutions().SetResolution("unknown");
    EXPECT_THAT(first.mSizes, ElementsAre(juce::Point<int>(900, 600)));
    EXPECT_THAT(second.mSizes, ElementsAre(juce::Point<int>(900, 600)));
}

TEST_F(Resolutions, OtherSlotsNeitherResizeTheRootNorTouchTheParameter)
{
    ASSERT_TRUE(BuildResolutions("resolutions-three.xml", 1)) << mBuilder->GetBuildError();
    mBuilder->Resolutions().SetResolution("50%");
    EXPECT_EQ(mRoot->getWidth(), 800);
    EXPECT_EQ(mRoot->getHeight(), 600);
    EXPECT_FLOAT_EQ(mBuilder->Resolutions().GetScaleFactor(), 1.0f);
    EXPECT_TRUE(mSize->mWrites.empty());
}

TEST_F(Resolutions, NamesThatAreNoPercentageLeaveSizeAndScale)
{
    const struct
    {
        const char* mFile;
        const char* mName;
        const char* mLogged;
    } cases[] = {
        {"resolutions-invalid-name.xml", "abc", "Resolution abc Invalid name, should be of type 90% "},
        // The reference (last) name gives no value: nothing to scale by.
        {"resolutions-invalid-reference.xml", "100%", "Resolution max Invalid name, should be of type 90% "},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.mFile);
        ASSERT_TRUE(BuildResolutions(row.mFile)) << mBuilder->GetBuildError();
        mLog.Clear();
        mBuilder->Resolutions().SetResolution(row.mName);
        EXPECT_EQ(mRoot->getWidth(), 800);
        EXPECT_EQ(mRoot->getHeight(), 600);
        EXPECT_FLOAT_EQ(mBuilder->Resolutions().GetScaleFactor(), 1.0f);
        EXPECT_EQ(mLog.LinesWith(row.mLogged).size(), 1u);
    }
}

TEST_F(Resolutions, TheElementsAttributes)
{
    ASSERT_TRUE(BuildResolutions("resolutions-attributes.xml")) << mBuilder->GetBuildError();
    const auto& list = mBuilder->Resolutions().GetResolutions();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].mPath, "hd");
    EXPECT_EQ(list[0].mWidth, 499);  // 333 * 1.5 = 499.5
    EXPECT_EQ(list[0].mHeight, 166); // 333 / 2 = 166.5
    EXPECT_EQ(list[1].mPath, "100%");
    EXPECT_EQ(list[1].mWidth, 1000);
}

TEST_F(Resolutions, AnIncludedFileReplacesTheListAndEndsTheElement)
{
    ASSERT_TRUE(BuildResolutions("resolutions-include.xml")) << mBuilder->GetBuildError();
    EXPECT_THAT(Names(), ElementsAre("80%", "100%"));
    EXPECT_EQ(mBuilder->Resolutions().GetResolutions()[0].mPath, "small");
}

TEST_F(Resolutions, ElementsThatDisagreeWithTheSizeParameterFailTheBuild)
{
    const BuildErrorCase cases[] = {
        {"resolutions-count.xml",
         "The resolutions node doesn't match the size parameter: The number of resolutions is not the same."},
        {"resolutions-names.xml",
         "The resolutions node doesn't match the size parameter: Got \"90 %\" in param, \"90%\" in resolution node."},
        {"resolutions-no-name.xml", "Attribute (name) required not defined"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.mFile);
        MakeResolutionBuilder();
        EXPECT_FALSE(mBuilder->BuildUI(DataFolder() + row.mFile, "", "", true, nullptr));
        EXPECT_THAT(mBuilder->GetBuildError(), HasSubstr(row.mText));
    }
}

TEST_F(Resolutions, ReadingWithASizeParameterSelectsTheLastImageSet)
{
    ASSERT_TRUE(BuildResolutions("resolutions-three.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(QuilvaneImageManager::GetInstance()->GetImageSize(), "100%");
}

TEST_F(Resolutions, TheImageSetFollowsTheDisplayScale)
{
    const struct
    {
        float mScale;
        const char* mImageSet;
    } cases[] = {{1.0f, "100%"}, {2.0f, "150%"}, {0.5f, "50%"}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.mScale);
        ASSERT_TRUE(BuildResolutions("resolutions-image-sets.xml")) << mBuilder->GetBuildError();
        QuilvaneImageManager::GetInstance()->SetImageSize("none");
        Builder().mDisplay = ui::UIBuilder::DisplayArea{1920, 1080, row.mScale};
        mBuilder->Resolutions().SetResolution("100%");
        EXPECT_EQ(QuilvaneImageManager::GetInstance()->GetImageSize(), row.mImageSet);
    }
    // Without a display the image set stays.
    Builder().mDisplay.reset();
    QuilvaneImageManager::GetInstance()->SetImageSize("none");
    mBuilder->Resolutions().SetResolution("50%");
    EXPECT_EQ(QuilvaneImageManager::GetInstance()->GetImageSize(), "none");
}

TEST_F(Resolutions, SteppingThroughTheList)
{
    ASSERT_TRUE(BuildResolutions("resolutions-three.xml")) << mBuilder->GetBuildError();
    const struct
    {
        const char* mCurrent;
        bool mNext;
        bool mAnswer;
        const char* mAfter;
    } cases[] = {
        {"50%", true, true, "75%"},  {"100%", true, false, "100%"}, {"other", true, false, "other"},
        {"75%", false, true, "50%"}, {"50%", false, false, "50%"},  {"other", false, true, "100%"},
        {"", false, true, "100%"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::string(row.mCurrent) + (row.mNext ? " next" : " previous"));
        mBuilder->Resolutions().SetResolution(row.mCurrent);
        const int width = mRoot->getWidth();
        const bool answer =
            row.mNext ? mBuilder->Resolutions().NextResolution() : mBuilder->Resolutions().PreviousResolution();
        EXPECT_EQ(answer, row.mAnswer);
        EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), row.mAfter);
        if (!answer)
        {
            EXPECT_EQ(mRoot->getWidth(), width);
        }
    }
}

TEST_F(Resolutions, ChoosingForAnArea)
{
    const struct
    {
        const char* mLabel;
        float mSizeValue; // < 0: no size parameter
        int mWidth;
        int mHeight;
        float mScale;
        const char* mChosen;
    } cases[] = {
        {"nothing fits: the first", -1.0f, 200, 100, 1.0f, "50%"},
        {"the last entry below the area", -1.0f, 1000, 700, 1.0f, "150%"},
        {"the width is compared scaled", -1.0f, 400, 700, 2.0f, "100%"},
        {"the height is compared unscaled", -1.0f, 1000, 400, 2.0f, "50%"},
        {"the parameter's entry when it fits", 0.0f, 1300, 900, 1.0f, "50%"},
        {"the parameter's entry that does not fit", 1.0f, 1000, 700, 1.0f, "75%"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.mLabel);
        const bool sized = row.mSizeValue >= 0.0f;
        ASSERT_TRUE(BuildResolutions(sized ? "resolutions-three.xml" : "resolutions-image-sets.xml"))
            << mBuilder->GetBuildError();
        if (sized)
            mSize->mValue = row.mSizeValue;
        mBuilder->Resolutions().ChooseResolutionForArea(row.mWidth, row.mHeight, row.mScale);
        EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), row.mChosen);
    }
}

TEST_F(Resolutions, FittingToTheDisplayUsesItsUserArea)
{
    ASSERT_TRUE(BuildResolutions("resolutions-image-sets.xml")) << mBuilder->GetBuildError();
    mBuilder->Resolutions().FitResolutionToDisplay();
    EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), "");
    Builder().mDisplay = ui::UIBuilder::DisplayArea{700, 500, 1.0f};
    mBuilder->Resolutions().FitResolutionToDisplay();
    EXPECT_EQ(mBuilder->Resolutions().GetCurrentResolutionName(), "100%");
    EXPECT_EQ(mRoot->getWidth(), 600);
}
} // namespace
