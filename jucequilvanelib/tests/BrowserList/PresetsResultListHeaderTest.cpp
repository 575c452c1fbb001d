// The browser's result list header built from GUI XML: its column tables, the
// count texts, the Favorites and Featured toggles and where they sit, the
// column reset, and the message for a missing toggle.

#include "BrowserListFixture.h"

#include "widgets/buttons/Button.h"

namespace presetsresultlistheadertest
{
using namespace browserlisttest;

class HeaderRecorder : public qj::PresetsResultListHeader::IListener
{
public:
    void OnColumnOptionSelected(std::size_t column, std::size_t option, bool byUser) override
    {
        mColumns.push_back({static_cast<int>(column), static_cast<int>(option), byUser});
    }
    void OnSortChanged(std::size_t, std::size_t, bool) override { ++mSorts; }
    void OnFavoritesToggled(bool on, bool byUser) override { mFavorites.emplace_back(on, byUser); }
    void OnFeaturedToggled(bool on, bool byUser) override { mFeatured.emplace_back(on, byUser); }
    struct ColumnChange
    {
        int column;
        int option;
        bool byUser;
        bool operator==(const ColumnChange& other) const
        {
            return column == other.column && option == other.option && byUser == other.byUser;
        }
    };
    std::vector<ColumnChange> mColumns;
    int mSorts = 0;
    std::vector<std::pair<bool, bool>> mFavorites;
    std::vector<std::pair<bool, bool>> mFeatured;
};

std::vector<std::vector<std::string>> Keys(qj::PresetsResultListHeader& header)
{
    std::vector<std::vector<std::string>> keys;
    for (const auto& column : header.GetColumns())
        keys.push_back(column.mOptions);
    return keys;
}

class PresetsResultListHeaderTest : public BrowserListTest
{
};

TEST_F(PresetsResultListHeaderTest, TheCountTextsNameResultsAndSelection)
{
    ASSERT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
    auto& header = Header();
    auto& counts = Texts(header, "NumSelectedText");
    auto& results = Texts(header, "NumSelectedShowResultsText");
    header.SetCounts(0, 0);
    header.SetCounts(1, 1);
    header.SetCounts(1, 12);
    header.SetCounts(3, 12);
    EXPECT_EQ(counts, (std::vector<std::string>{"No presets", "1 preset", "12 presets", "12 presets ( 3 selected )"}));
    EXPECT_EQ(results.back(), "Show results (12)");
    EXPECT_EQ(header.GetCountText(), "12 presets ( 3 selected )");
}

TEST_F(PresetsResultListHeaderTest, TheTableHasTwoOrThreeColumns)
{
    ASSERT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
    EXPECT_FALSE(Header().IsTwoColumns());
    EXPECT_EQ(Keys(Header()), (std::vector<std::vector<std::string>>{{"NAME"}, {"TYPE"}, {"DESIGNER", "BANK"}}));
    EXPECT_FLOAT_EQ(Header().GetColumns()[0].mRelativeWidth, 0.36f);

    const std::string xml = BrowserXml();
    std::string two = xml;
    two.replace(two.find("<presetbrowserresultlistheader "), 31,
                "<presetbrowserresultlistheader display-only-two-columns=\"1\" ");
    ASSERT_TRUE(Build(two)) << mBuilder->GetBuildError();
    EXPECT_TRUE(Header().IsTwoColumns());
    EXPECT_EQ(Keys(Header()), (std::vector<std::vector<std::string>>{{"NAME"}, {"TYPE"}}));
    EXPECT_EQ(Header().GetColumns()[1].mJustification, juce::Justification::centredRight);
}

TEST_F(PresetsResultListHeaderTest, TheTogglesTellTheirStateAndSitAboveTheListsIcons)
{
    ASSERT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
    auto& header = Header();
    HeaderRecorder recorder;
    header.AddListener(&recorder);
    ASSERT_NE(header.GetRandomButton(), nullptr);
    qj::Button* favorites = header.GetFavoritesButton();
    qj::Button* featured = header.GetFeaturedButton();
    ASSERT_NE(favorites, nullptr);
    ASSERT_NE(featured, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        const juce::Point<float> centre = favorites->getLocalBounds().getCentre().toFloat();
        const juce::MouseEvent up(juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, favorites, favorites, juce::Time(1000 * (i + 1)), centre,
                                  juce::Time(1000 * (i + 1)), 1, false);
        favorites->mouseUp(up);
    }
    EXPECT_EQ(recorder.mFavorites, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
    EXPECT_TRUE(recorder.mFeatured.empty());

    // Centred over the like icon (middle of column 1's indent) and over the featured icon.
    const auto& column = header.GetColumns()[0];
    const int p = column.mX;
    EXPECT_EQ(favorites->getX(), p + (column.mTextX - column.mX) / 2 - favorites->getWidth() / 2);
    EXPECT_EQ(featured->getX(), p + column.mWidth - featured->getWidth() / 2 - 40);
    header.SetFeaturedIconOffset(10);
    header.PlaceHeaderButtons();
    EXPECT_EQ(featured->getX(), p + column.mWidth - featured->getWidth() / 2 - 10);
}

TEST_F(PresetsResultListHeaderTest, ResettingTheColumnsTellsOnlyAChosenThirdKey)
{
    ASSERT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
    auto& header = Header();
    HeaderRecorder recorder;
    header.AddListener(&recorder);
    header.SetCurrentSortColumn(2);
    header.ResetColumns(-1);
    EXPECT_TRUE(recorder.mColumns.empty());
    EXPECT_EQ(header.GetColumns()[2].mTitle, "DESIGNER");
    EXPECT_EQ(header.GetCurrentSortColumn(), 0u);
    header.ResetColumns(1);
    EXPECT_EQ(header.GetColumns()[2].mTitle, "BANK");
    EXPECT_EQ(recorder.mColumns, (std::vector<HeaderRecorder::ColumnChange>{{2, 1, false}}));
    header.ResetColumns(7);
    EXPECT_EQ(header.GetColumns()[2].mTitle, "DESIGNER") << "an unknown key falls back to the first";
    EXPECT_EQ(recorder.mSorts, 0);
}

TEST_F(PresetsResultListHeaderTest, AMissingToggleNamesTheBrowsersHeader)
{
    ASSERT_TRUE(Build(BrowserXml("", "Results Header"))) << mBuilder->GetBuildError();
    EXPECT_NE(Built<qj::PresetBrowserResultListHeader>("Results Header")->GetFeaturedButton(), nullptr);
    EXPECT_FALSE(Build(BrowserXml("", "Results Header", false)));
    EXPECT_NE(mBuilder->GetBuildError().find("PRL component is missing : PRL Header Featured Button"),
              std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace presetsresultlistheadertest
