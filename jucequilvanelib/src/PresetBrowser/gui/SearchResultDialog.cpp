#include "PresetBrowser/gui/SearchResultDialog.h"

#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/gui/SmartSearchBarSupport.h"
#include "PresetBrowser/gui/SmartSearchBarPresetBrowser.h"
#include "PresetBrowser/PresetLists.h"
#include "Utils/AColour.h"
#include "Utils/KeyModifiers.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/Flex.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Category = SearchFilters::FiltersCategories;

/** What the dialog knows of one section. */
struct SectionInfo
{
    const char* row;
    const char* zone;
    const char* table;
    const char* column;
    int limit;
    const char* word;
    const char* displayName;
};

const std::array<SectionInfo, SearchResultDialog::kSectionCount> kSections{{
    {"Instrument Filter Result", "Instrument Filter Zone", nullptr, nullptr, 0, nullptr, nullptr},
    {"Type Filter Result", "Type Filter Zone", "Types_V2", "type_v2", 3, "type", "Type"},
    {"Subtype Filter Result", "Subtype Filter Zone", "Subtypes_V2", "subtype_v2", 2, "sub-type", "Subtype"},
    {"Style Filter Result", "Style Filter Zone", "Characteristics", "characteristic_key", 3, "style", "Style"},
    {"Banks Filter Result", "Banks Filter Zone", "Packs", "pack", 2, "bank", "Bank"},
    {"Designer Filter Result", "Designer Filter Zone", nullptr, nullptr, 0, nullptr, nullptr},
    {"Artist Filter Result", "Artist Filter Zone", nullptr, nullptr, 0, nullptr, nullptr},
}};

const SectionInfo& Section(Category category)
{
    return kSections[static_cast<std::size_t>(category)];
}

/** Keeps the first column of each row that is not NULL (data: std::vector<std::string>). */
int ReadNonNullNames(void* data, int columnCount, char** values, char** /*names*/)
{
    if (columnCount > 0 && values[0] != nullptr)
        static_cast<std::vector<std::string>*>(data)->emplace_back(values[0]);
    return 0;
}

using KeyModifiers::NoModifier;

class SearchResultComponentAH : public juce::AccessibilityHandler
{
public:
    explicit SearchResultComponentAH(juce::Component& chip)
        : AccessibilityHandler(chip, juce::AccessibilityRole::button)
    {
    }
};
} // namespace

// ---------------------------------------------------------------- the chip

SearchResultComponent::SearchResultComponent(const std::string& name, SearchFilters::Filter filter)
    : DrawnSmartComponent(name), mFilter(std::move(filter))
{
}

void SearchResultComponent::SetHoverColour(std::optional<juce::Colour> colour)
{
    mHoverColour = colour;
    if (colour)
        mHoverDrawable.GetBackground().SetColour(*colour);
    SetRepaintOnMouseActivity(colour.has_value());
}

void SearchResultComponent::Apply()
{
    DeclarativeUI::RunGuarded("SearchResultComponent::Apply", [this] {
        if (mSearchBar == nullptr || mSearchBar->GetDialog() == nullptr ||
            mIndex >= mSearchBar->GetDialog()->GetChips().size())
            return;
        SmartSearchBarPresetBrowser* bar = mSearchBar;
        bar->ApplySuggestion(*this);
        // The chip is gone once the cleared search is applied: only the bar is used from here.
        bar->FocusFirstResultRow();
    });
}

void SearchResultComponent::mouseDown(const juce::MouseEvent& /*event*/)
{
    Apply();
}

bool SearchResultComponent::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && NoModifier(key))
    {
        Apply();
        return true;
    }
    return DrawnSmartComponent::keyPressed(key);
}

std::unique_ptr<juce::AccessibilityHandler> SearchResultComponent::createAccessibilityHandler()
{
    return std::make_unique<SearchResultComponentAH>(*this);
}

// ---------------------------------------------------------------- creation

SearchResultDialog::SearchResultDialog(const std::string& name, IBrowserCore* controller)
    : DrawnSmartComponent(name), mController(controller)
{
    mQueryBuilder = [](const Category& category, const std::string& /*pattern*/, IBrowserCore* browser) {
        const SectionInfo& section = Section(category);
        if (browser == nullptr || section.table == nullptr)
            return std::string();
        const std::string sql = browser->Lists().BuildNameLikeQuery(section.table, section.column);
        return sql.empty() ? sql : sql + " ESCAPE '\\'";
    };
}

SearchResultDialog::~SearchResultDialog()
{
    RemoveChips();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SearchResultDialog::CreateFromXML(const rapidxml::xml_node<>* /*element*/, const std::string& name,
                                  DeclarativeUI::IUIPresetManager* presets)
{
    return std::make_unique<SearchResultDialog>(name, &RequireBrowserCore(presets));
}

void SearchResultDialog::SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                               DeclarativeUI::SShared& shared)
{
    const std::pair<const char*, juce::Colour*> colours[] = {{"item-bg-color", &mItemBackgroundColour},
                                                             {"item-text-color", &mItemTextColour},
                                                             {"item-text-color-active", &mActiveItemTextColour}};
    for (const auto& [name, target] : colours)
        if (const auto* attribute = XMLUtils::FindAttributeWithFallback(name, element, style))
            *target = AColour::GetColourFromAttribute(attribute, shared);
    if (const auto* attribute = XMLUtils::FindAttributeWithFallback("hover-color", element, style))
        mHoverColour = AColour::GetColourFromAttribute(attribute, shared);
    if (XMLUtils::FindAttributeWithFallback("search-result-width", element, style) != nullptr)
        mResultWidth = static_cast<int>(XMLUtils::GetDoubleConstant(
            XMLUtils::GetStringAttributeRaw(element, "search-result-width", "", style), shared));
}

void SearchResultDialog::UpdateAfterChildrenLoading()
{
    for (std::size_t i = 0; i < kSectionCount; ++i)
        mRows[i] = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(kSections[i].row, true));
    if (std::find(mRows.begin(), mRows.end(), nullptr) != mRows.end())
        throw std::runtime_error("SearchResultDialog not all mandatory Results component have been found.");
    for (DeclarativeUI::SmartComponent* row : mRows)
    {
        row->setWantsKeyboardFocus(false);
        if (auto* drawn = dynamic_cast<DrawnSmartComponent*>(row))
            drawn->GetDrawable().GetBackground().SetColour(juce::Colour(kUnsetColour));
    }
    for (std::size_t i = 0; i < kSectionCount; ++i)
        mZones[i] = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild(kSections[i].zone, true));
    if (std::find(mZones.begin(), mZones.end(), nullptr) != mZones.end())
        throw std::runtime_error("SearchResultDialog not all mandatory Zones component have been found.");
    for (DeclarativeUI::SmartComponent* zone : mZones)
        zone->setWantsKeyboardFocus(false);
    mRowHeight = mRows[0]->getHeight();
    setAlwaysOnTop(true);
}

void SearchResultDialog::paint(juce::Graphics& g)
{
    PaintFXLayer(g, 0);
    PaintBackground(g);
    PaintFXLayer(g, 1);
}

// ---------------------------------------------------------------- showing

std::string SearchResultDialog::MakeLiteralContainsPattern(const std::string& text)
{
    std::string pattern = "%";
    for (const char c : text)
    {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return pattern + "%";
}

std::string SearchResultDialog::SectionWord(Category category)
{
    const auto index = static_cast<std::size_t>(category);
    if (index >= kSectionCount || kSections[index].word == nullptr)
        return "unknown category";
    return kSections[index].word;
}

void SearchResultDialog::RemoveChips()
{
    for (std::size_t i = 0; i < kSectionCount; ++i)
    {
        for (auto& chip : mZoneChips[i])
            if (mZones[i] != nullptr)
            {
                mZones[i]->ForgetChildEntry(chip.get());
                mZones[i]->removeChildComponent(chip.get());
            }
        mZoneChips[i].clear();
    }
    mChips.clear();
    mHasSelection = false;
}

void SearchResultDialog::ShowResults(const std::string& text, int x, int y, int width)
{
    RemoveChips();
    if (mRows[0] == nullptr)
        return;
    // A layout at a smaller height may have squeezed the rows: the last real height stays.
    if (mRows[0]->getHeight() > 0)
        mRowHeight = mRows[0]->getHeight();
    const float scale = GetRenderScale();
    const int shownWidth = mResultWidth != 0 ? static_cast<int>(static_cast<float>(mResultWidth) * scale) : width;
    setBounds(x, y, shownWidth, mRowHeight * mVisibleSections);

    const std::string pattern = MakeLiteralContainsPattern(text);
    std::vector<std::unique_ptr<SearchResultComponent>> made;
    for (const Category category : {Category::Type, Category::Subtype, Category::Style, Category::Bank})
        AddCategoryResults(category, pattern, made);
    for (auto& chip : made)
        PlaceChip(std::move(chip), scale);

    if (!mChips.empty())
    {
        mVisibleSections = 0;
        for (std::size_t i = 0; i < kSectionCount; ++i)
        {
            const bool holds = !mZoneChips[i].empty();
            mRows[i]->setVisible(holds);
            mVisibleSections += holds ? 1 : 0;
        }
        if (mRowHeight * mVisibleSections != getHeight())
            setSize(getWidth(), mRowHeight * mVisibleSections);
        RefreshItemColours();
        setVisible(true);
        mShown = true;
    }
    else
        HideAndForget();
    repaint();
}

void SearchResultDialog::AddCategoryResults(Category category, const std::string& pattern,
                                            std::vector<std::unique_ptr<SearchResultComponent>>& made)
{
    const SectionInfo& section = Section(category);
    if (mController == nullptr || !mQueryBuilder)
        return;
    const std::string query = mQueryBuilder(category, pattern, mController);
    if (query.empty())
        return;
    std::vector<std::string> names;
    // A failing statement is logged by the database and lists nothing.
    mController->GetDatabase().ExecuteBound(query + " LIMIT " + std::to_string(section.limit), {pattern},
                                            &ReadNonNullNames, &names);
    for (const std::string& value : names)
    {
        auto chip =
            std::make_unique<SearchResultComponent>(std::string(section.displayName) + " " + value + " Filter Result",
                                                    SearchFilters::Filter(category, value, mController));
        chip->SetSearchBar(mSearchBar);
        chip->GetDrawable().GetTextPart().SetJustification(juce::Justification::centred);
        chip->SetText(value);
        made.push_back(std::move(chip));
    }
}

void SearchResultDialog::PlaceChip(std::unique_ptr<SearchResultComponent> chip, float scale)
{
    const auto section = static_cast<std::size_t>(chip->GetFilter().category);
    DeclarativeUI::SmartComponent* zone = mZones[section];
    const int w = static_cast<int>(chip->GetText().size()) * kChipWidthPerByte + kChipBaseWidth;
    if (!mZoneChips[section].empty())
    {
        const SearchResultComponent& last = *mZoneChips[section].back();
        if (last.getX() + last.getWidth() + static_cast<int>(scale * static_cast<float>(w + kChipMargin)) >=
            zone->getWidth())
            return;
    }
    else if (zone->getWidth() <= 0)
        return;
    chip->setBounds(0, 0, w, kChipHeight);
    // The flex zone takes the chip's size as it is when its values are first asked for.
    if (auto* flex = dynamic_cast<DeclarativeUI::Flex*>(zone))
    {
        DeclarativeUI::FlexChildValues& values = flex->GetChildValues(*chip);
        values.mAlignSelf = 3;
        values.mMarginRight = kChipMargin;
        values.mMaxHeight = kChipHeight;
        values.mMinWidth = w;
    }
    chip->setVisible(true);
    zone->addChildComponent(chip.get());
    zone->AddChildEntry(chip.get());

    juce::Font font = ADrawable::GetTextPart().GetFont();
    if (auto* drawnZone = dynamic_cast<DrawnSmartComponent*>(zone))
        font = drawnZone->GetDrawable().GetTextPart().GetFont();
    chip->GetDrawable().SetFont(font.withHeight(kChipFontHeight * scale), false);
    chip->SetHoverColour(mHoverColour);
    chip->GetDrawable().SetRoundedCorners(ADrawable::kAllSides);
    chip->GetDrawable().SetCornerRadius(static_cast<float>(kChipCornerSize) * scale);

    chip->setWantsKeyboardFocus(true);
    chip->SetIndex(mChips.size());
    const Category category = chip->GetFilter().category;
    chip->setTitle("Filter by " + SectionWord(category) + " : " + chip->GetFilter().value +
                   ". Press Enter to add this filter");
    mChips.push_back(chip.get());
    mZoneChips[section].push_back(std::move(chip));
    zone->LayoutChildren();
    if (auto* flex = dynamic_cast<DeclarativeUI::Flex*>(zone))
        flex->PerformLayout();
}

// ---------------------------------------------------------------- hiding

void SearchResultDialog::RestoreSelectedTextColour()
{
    if (SearchResultComponent* chip = GetSelectedChip())
    {
        chip->GetDrawable().SetTextColour(ADrawable::GetTextPart().GetColour());
        chip->repaint();
    }
}

void SearchResultDialog::HideAndForget()
{
    RestoreSelectedTextColour();
    mHiding = true;
    DrawnSmartComponent::setVisible(false);
    mHiding = false;
    mShown = false;
}

void SearchResultDialog::Dismiss()
{
    HideAndForget();
}

void SearchResultDialog::setVisible(bool visible)
{
    if (!visible && !mHiding)
    {
        RestoreSelectedTextColour();
        mShown = false;
    }
    DrawnSmartComponent::setVisible(visible);
}

void SearchResultDialog::LayoutChildren()
{
    HideAndForget();
    DrawnSmartComponent::LayoutChildren();
    // The rows and zones follow the dialog's width before chips are placed in them.
    for (std::size_t i = 0; i < kSectionCount; ++i)
        for (DeclarativeUI::SmartComponent* part : {mRows[i], mZones[i]})
            if (part != nullptr)
                part->LayoutChildren();
}

void SearchResultDialog::resized()
{
    DrawnSmartComponent::resized();
    LayoutChildren();
}

void SearchResultDialog::focusGained(FocusChangeType /*cause*/)
{
    for (DeclarativeUI::ISmartComponentListener* listener : std::set(mListeners))
        listener->OnFocusGained(this);
}

void SearchResultDialog::focusLost(FocusChangeType /*cause*/)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != this && (focused == nullptr || !isParentOf(focused)))
    {
        HideAndForget();
        mHasSelection = false;
        RefreshItemColours();
    }
}

// ---------------------------------------------------------------- selection

SearchResultComponent* SearchResultDialog::GetSelectedChip() const
{
    return mHasSelection && mSelectedIndex < mChips.size() ? mChips[mSelectedIndex] : nullptr;
}

std::size_t SearchResultDialog::ZoneChipCount(std::size_t section) const
{
    return mZoneChips[section].size();
}

std::optional<Category> SearchResultDialog::GetSelectedSection() const
{
    if (!mHasSelection)
        return std::nullopt;
    std::size_t end = 0;
    for (std::size_t i = 0; i < kSectionCount; ++i)
    {
        end += ZoneChipCount(i);
        if (mSelectedIndex < end)
            return static_cast<Category>(i);
    }
    return std::nullopt;
}

void SearchResultDialog::RefreshItemColours()
{
    const auto& active =
        mController != nullptr ? mController->GetActiveFilters().mFilters : std::vector<SearchFilters::Filter>();
    for (std::size_t i = 0; i < mChips.size(); ++i)
    {
        SearchResultComponent& chip = *mChips[i];
        if (mHasSelection && i == mSelectedIndex)
            chip.GetDrawable().GetBackground().SetColour(chip.GetHoverColour().value_or(juce::Colour(kUnsetColour)));
        else
        {
            chip.GetDrawable().GetBackground().SetColour(mItemBackgroundColour);
            const bool isActive = std::any_of(active.begin(), active.end(), [&chip](const SearchFilters::Filter& f) {
                return f.category == chip.GetFilter().category && f.value == chip.GetText();
            });
            chip.GetDrawable().SetTextColour(isActive ? mActiveItemTextColour : mItemTextColour);
        }
        chip.repaint();
    }
}

void SearchResultDialog::FocusSelected()
{
    if (SearchResultComponent* chip = GetSelectedChip())
        chip->grabKeyboardFocus();
}

void SearchResultDialog::SelectNextSection()
{
    if (!mHasSelection)
    {
        if (!mChips.empty())
        {
            mSelectedIndex = 0;
            mHasSelection = true;
            FocusSelected();
        }
        RefreshItemColours();
        return;
    }
    const auto start = GetSelectedSection();
    while (mSelectedIndex + 1 < mChips.size())
    {
        ++mSelectedIndex;
        if (GetSelectedSection() != start)
            break;
    }
    FocusSelected();
    RefreshItemColours();
}

void SearchResultDialog::MoveUp()
{
    const auto section = GetSelectedSection();
    if (!section)
    {
        mHasSelection = false;
        if (mSearchBar != nullptr)
            mSearchBar->StartEditing();
        RefreshItemColours();
        return;
    }
    std::size_t sectionStart = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(*section); ++i)
        sectionStart += ZoneChipCount(i);
    if (sectionStart == 0)
    {
        mHasSelection = false;
        if (mSearchBar != nullptr)
            mSearchBar->StartEditing();
        RefreshItemColours();
        return;
    }
    // The last chip of the previous section holding chips, then that section's first chip.
    mSelectedIndex = sectionStart - 1;
    const auto previous = static_cast<std::size_t>(*GetSelectedSection());
    mSelectedIndex = mSelectedIndex + 1 - ZoneChipCount(previous);
    FocusSelected();
    RefreshItemColours();
}

void SearchResultDialog::MoveLeftOrRight(int step)
{
    if (!mHasSelection || mChips.empty())
        return;
    const auto beyond = [this](std::size_t i) { return mChips[i]->getRight() > getWidth(); };
    if (step < 0)
    {
        if (mSelectedIndex > 0)
            --mSelectedIndex;
        while (mSelectedIndex > 0 && beyond(mSelectedIndex))
            --mSelectedIndex;
    }
    else
    {
        if (mSelectedIndex + 1 < mChips.size())
            ++mSelectedIndex;
        while (mSelectedIndex + 1 < mChips.size() && beyond(mSelectedIndex))
            ++mSelectedIndex;
    }
    FocusSelected();
    RefreshItemColours();
}

bool SearchResultDialog::keyPressed(const juce::KeyPress& key)
{
    return GuardedKey("SearchResultDialog::keyPressed", [&] {
        const int code = key.getKeyCode();
        if (NoModifier(key))
        {
            if (code == juce::KeyPress::tabKey)
                return DrawnSmartComponent::keyPressed(key);
            if (mShown)
            {
                if (code == juce::KeyPress::downKey)
                {
                    SelectNextSection();
                    return true;
                }
                if (code == juce::KeyPress::upKey)
                {
                    MoveUp();
                    return true;
                }
                if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
                {
                    MoveLeftOrRight(code == juce::KeyPress::leftKey ? -1 : 1);
                    return true;
                }
            }
        }
        return mSearchBar != nullptr && mSearchBar->keyPressed(key);
    });
}
} // namespace Quilvane::JuceQuilvaneLib
