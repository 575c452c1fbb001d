#pragma once
// The drop-down of suggestions under the preset search bar
// ("search-result-dialog"): for a typed text it finds, in the preset
// database, the sound types, subtypes, styles and banks whose names contain
// the text (at most 3, 2, 3 and 2) and shows each as a chip in the row of its
// category. A chip carries the filter record that applies it. The dialog keeps
// a keyboard selection among its chips and colours chips that are active
// filters already. Message thread only.

#include "PresetBrowser/ActiveFiltersModel.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
}
class IBrowserCore;
class SmartSearchBarPresetBrowser;

/** One suggestion: a chip that applies its filter through the search bar. */
class SearchResultComponent : public DrawnSmartComponent
{
public:
    SearchResultComponent(const std::string& name, SearchFilters::Filter filter);

    const SearchFilters::Filter& GetFilter() const { return mFilter; }
    std::size_t GetIndex() const { return mIndex; }
    void SetIndex(std::size_t index) { mIndex = index; }
    void SetSearchBar(SmartSearchBarPresetBrowser* bar) { mSearchBar = bar; }
    /** The chip's background while it is not selected, and its hover colour (none: no hover look). */
    void SetHoverColour(std::optional<juce::Colour> colour);
    const std::optional<juce::Colour>& GetHoverColour() const { return mHoverColour; }

    /** Applies the suggestion (the component's own press handling does not run). */
    void mouseDown(const juce::MouseEvent& event) override;
    /** Return applies the suggestion as a click does. */
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void Apply();

    SearchFilters::Filter mFilter;
    std::size_t mIndex = 0;
    /** The bar and the dialog go with the component tree in either order. */
    juce::Component::SafePointer<SmartSearchBarPresetBrowser> mSearchBar;
    std::optional<juce::Colour> mHoverColour;
};

class SearchResultDialog : public DrawnSmartComponent
{
public:
    /** The sections, in the order of the filter categories. */
    static constexpr std::size_t kSectionCount = 7;
    static constexpr int kChipMargin = 10;
    static constexpr int kChipBaseWidth = 30;
    static constexpr int kChipWidthPerByte = 16;
    static constexpr int kChipCornerSize = 10;
    static constexpr int kChipHeight = 45;
    static constexpr float kChipFontHeight = 28.0f;

    /** The query of a section's values for a LIKE pattern (bound as the statement's one "?"). */
    using QueryBuilder =
        std::function<std::string(const SearchFilters::FiltersCategories&, const std::string& pattern, IBrowserCore*)>;

    SearchResultDialog(const std::string& name, IBrowserCore* controller);
    ~SearchResultDialog() override;

    /** The factory's creator; throws std::runtime_error without a browser controller. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IUIPresetManager* presets);
    /** "item-bg-color", "item-text-color", "item-text-color-active", "search-result-width" and
        "hover-color" (style fallback). */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               DeclarativeUI::SShared& shared) override;

    /** Binds the seven result rows and zones by name; throws std::runtime_error when one is missing. */
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/) override {}
    /** Its ground ("bg-color" and the rest of its look) under the rows: the
        dialog lies over the list and hides it. */
    void paint(juce::Graphics& g) override;

    /** Fills the chips for the text and shows the dialog at (x, y), or hides it when nothing matches. */
    void ShowResults(const std::string& text, int x, int y, int width);
    /** Gives the selected chip its normal text colour back and hides the dialog. */
    void Dismiss();
    void SelectNextSection();
    /** The section of the selected chip; none without a selection. */
    std::optional<SearchFilters::FiltersCategories> GetSelectedSection() const;
    void RefreshItemColours();
    /** Clears the selection (the colours stay until RefreshItemColours). */
    void ClearSelection() { mHasSelection = false; }

    bool IsShown() const { return mShown; }
    void SetShown(bool shown) { mShown = shown; }
    bool HasSelection() const { return mHasSelection; }
    std::size_t GetSelectedIndex() const { return mSelectedIndex; }
    SearchResultComponent* GetSelectedChip() const;
    const std::vector<SearchResultComponent*>& GetChips() const { return mChips; }
    int GetVisibleSections() const { return mVisibleSections; }
    DeclarativeUI::SmartComponent* GetRow(std::size_t section) const { return mRows[section]; }
    DeclarativeUI::SmartComponent* GetZone(std::size_t section) const { return mZones[section]; }
    void SetSearchBar(SmartSearchBarPresetBrowser* bar) { mSearchBar = bar; }
    SmartSearchBarPresetBrowser* GetSearchBar() const { return mSearchBar.getComponent(); }
    IBrowserCore* GetController() const { return mController; }
    void SetQueryBuilder(QueryBuilder builder) { mQueryBuilder = std::move(builder); }
    juce::Colour GetItemBackgroundColour() const { return mItemBackgroundColour; }
    juce::Colour GetItemTextColour() const { return mItemTextColour; }
    juce::Colour GetActiveItemTextColour() const { return mActiveItemTextColour; }
    int GetResultWidth() const { return mResultWidth; }

    /** The words of the chips' spoken titles ("type", "sub-type", "style", "bank"). */
    static std::string SectionWord(SearchFilters::FiltersCategories category);
    /** The LIKE operand that finds names holding the text: A to Z lower-cased, and "%", "_"
        and "\" escaped with "\" so that they match only themselves. */
    static std::string MakeLiteralContainsPattern(const std::string& text);

    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    /** A new layout hides the dialog until the next search. */
    void LayoutChildren() override;
    /** A new size lays the dialog out again (and so hides it). */
    void resized() override;
    void setVisible(bool visible) override;

private:
    void AddCategoryResults(SearchFilters::FiltersCategories category, const std::string& pattern,
                            std::vector<std::unique_ptr<SearchResultComponent>>& made);
    void PlaceChip(std::unique_ptr<SearchResultComponent> chip, float scale);
    void RemoveChips();
    /** The normal text colour back on the selected chip. */
    void RestoreSelectedTextColour();
    void HideAndForget();
    void FocusSelected();
    void MoveLeftOrRight(int step);
    void MoveUp();
    std::size_t ZoneChipCount(std::size_t section) const;

    bool mShown = false;
    IBrowserCore* mController;
    juce::Component::SafePointer<SmartSearchBarPresetBrowser> mSearchBar;
    std::array<DeclarativeUI::SmartComponent*, kSectionCount> mRows{};
    std::array<DeclarativeUI::SmartComponent*, kSectionCount> mZones{};
    std::vector<SearchResultComponent*> mChips;
    /** The chips shown, per section, owned here. */
    std::array<std::vector<std::unique_ptr<SearchResultComponent>>, kSectionCount> mZoneChips;
    std::size_t mSelectedIndex = 0;
    bool mHasSelection = false;
    int mVisibleSections = 0;
    int mRowHeight = 0;
    juce::Colour mItemBackgroundColour{0u};
    juce::Colour mItemTextColour{0u};
    juce::Colour mActiveItemTextColour{0u};
    int mResultWidth = 0;
    std::optional<juce::Colour> mHoverColour;
    QueryBuilder mQueryBuilder;
    bool mHiding = false;
};
} // namespace Quilvane::JuceQuilvaneLib
