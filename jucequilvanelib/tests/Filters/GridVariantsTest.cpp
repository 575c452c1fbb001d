// The variants of the filter grid on a virtual X server: an icon item takes
// its icon's aspect ratio, an image item carries one picture of its value
// inset by its paddings, a preview grid selects nothing, a model-backed grid
// without a model is a plain grid, and the model's focused row is painted in
// the hover colour.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FilterGridTestSupport.h"

#include "PresetBrowser/gui/SmartFilledComponent.h"

#include "ScratchFolder.h"

namespace gridvariantstest
{
using namespace gridtest;

const juce::Colour kPicture(0xFFD02020u);

/** A model that knows the pictures of some of its values. */
class PictureModel : public qj::SmartFilledController
{
public:
    std::string GetValueImage(const std::string& name) override
    {
        const auto found = mPictures.find(name);
        return found == mPictures.end() ? std::string() : found->second;
    }
    std::map<std::string, std::string> mPictures;
};

class GridVariantsTest : public GridFixture
{
protected:
    GridVariantsTest()
    {
        const std::string folder = testsupport::FreshScratchFolder("filter-grid-pictures");
        WritePng(folder + "/wide-icon.png", 200, 100);
        WritePng(folder + "/bank-picture.png", 64, 64);
        EXPECT_TRUE(Build("grids.xml")) << mBuilder->GetBuildError();
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(folder);
    }

    static void WritePng(const std::string& path, int width, int height)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics(image).fillAll(kPicture);
        juce::File file(path);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
};

TEST_F(GridVariantsTest, AnIconItemTakesTheAspectRatioOfItsIcon)
{
    auto& icons = Grid<qj::SmartFilledIcon>("Icons");
    icons.SetItems({"wide-icon.png", "no-such-icon.png"}, false, true);
    EXPECT_EQ(icons.GetItem(0)->getHeight(), 30);
    EXPECT_EQ(icons.GetItem(0)->getWidth(), 60) << "200 x 100 at a height of 30";
    EXPECT_TRUE(icons.GetItem(0)->GetImages().HasImage("bg-image"));
    EXPECT_FALSE(icons.GetItem(1)->GetImages().HasImage("bg-image"));
    EXPECT_EQ(icons.GetItem(1)->getWidth(), 99) << "a missing icon leaves the item at its cell width";
}

TEST_F(GridVariantsTest, AnImageItemCarriesOnePictureOfItsValueInsetByItsPaddings)
{
    auto& images = Grid<qj::SmartFilledWithImage>("Images");
    PictureModel model;
    model.mValues = {"Factory", "My Bank"};
    model.mMatching = {"Factory", "My Bank"};
    model.mPictures["Factory"] = "bank-picture.png";
    model.mPictures["Tidal Glass"] = "bank-picture.png";
    model.AddView(&images);
    ASSERT_EQ(images.GetItem(0)->getBounds(), juce::Rectangle<int>(0, 0, 120, 130));
    ui::SmartComponent* picture = images.FindImageChild(0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetName(), "Images image Factory");
    EXPECT_EQ(picture->getBounds(), juce::Rectangle<int>(15, 15, 90, 90));
    EXPECT_EQ(images.FindImageChild(1), nullptr) << "a value without a picture gets none";
    const juce::Image snapshot = images.createComponentSnapshot(images.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(snapshot.getPixelAt(60, 60), kPicture);
    EXPECT_NE(snapshot.getPixelAt(60, 120), kPicture) << "the text area under the picture";
    EXPECT_NE(snapshot.getPixelAt(16, 16), kPicture) << "rounded corners";

    // The item shows another value: it keeps one picture, named after the new value.
    model.mValues = {"Tidal Glass", "My Bank"};
    model.mMatching = {"Tidal Glass", "My Bank"};
    model.UpdateViews();
    ASSERT_NE(images.FindImageChild(0), nullptr);
    EXPECT_EQ(images.FindImageChild(0)->GetName(), "Images image Tidal Glass");
    int pictures = 0;
    for (juce::Component* child : images.getChildren())
        pictures += child->getName().startsWith("Images image ") ? 1 : 0;
    EXPECT_EQ(pictures, 1);
    // A value that no longer leads to presets hides its picture.
    model.SetMatchingValues({"My Bank"});
    EXPECT_FALSE(images.FindImageChild(0)->isVisible());
    model.ClearViews();
    images.AttachModel(nullptr);
}

TEST_F(GridVariantsTest, APreviewGridSelectsNothingAndAGridWithoutModelIsAPlainGrid)
{
    ShowInWindow();
    auto& preview = Grid<qj::SmartFilledComponent>("Preview");
    SignalLog& log = mSignalLog;
    Listen(preview);
    preview.SetItems({"a", "b"}, false, true);
    log.mLines.clear();
    Click(*preview.GetItem(0));
    EXPECT_FALSE(preview.GetItem(0)->GetToggleState());
    EXPECT_TRUE(log.mLines.empty());

    auto& plain = Grid<qj::SmartFilledComponent>("Obscuring");
    Listen(plain);
    plain.SetItems({"a", "b"}, false, true);
    log.mLines.clear();
    Click(*plain.GetItem(1));
    EXPECT_TRUE(plain.GetItem(1)->GetToggleState());
    EXPECT_EQ(log.mLines, (std::vector<std::string>{"AddOrRemoveNames(b,1)", "SelectedNames(b)", "ElementClicked()",
                                                    "ElementClickedString(b)"}));
}

TEST_F(GridVariantsTest, TheModelsFocusedRowIsPaintedInTheHoverColour)
{
    auto& grid = Grid<qj::SmartFilledComponent>("Obscuring");
    qj::SmartFilledController model;
    model.mValues = {"a", "b", "c"};
    model.mMatching = {"a", "b", "c"};
    model.mFocusedIndex = 1;
    model.AddView(&grid);
    EXPECT_EQ(grid.GetItemColour(1, false), juce::Colour(0x66FFFFFFu));
    EXPECT_EQ(grid.GetItemColour(0, false), grid.GetData().mItemBgColour);
    // A click selects in the model, which refills the grid.
    ShowInWindow();
    Click(*grid.GetItem(2));
    EXPECT_EQ(model.mSelection, (std::set<std::string>{"c"}));
    EXPECT_TRUE(grid.GetItem(2)->GetToggleState());
    Click(*grid.GetItem(0));
    EXPECT_EQ(model.mSelection, (std::set<std::string>{"a"})) << "a single-selection list replaces its choice";
    model.ClearViews();
    grid.AttachModel(nullptr);
}
} // namespace gridvariantstest
