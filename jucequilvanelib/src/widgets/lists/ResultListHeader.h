#pragma once
// The strip above a result list: an optional title line, one title per
// column, per-column sort buttons that show the sort direction, per-column
// select buttons that open a menu of alternative column contents, and the
// separator and bar lines. The headers of the preset browser and of the MIDI
// assignments derive from it, fill its columns and hear its changes through
// ResultListHeader::IListener.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/lists/ResultList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Button;

class ResultListHeader : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnColumnOptionSelected(std::size_t column, std::size_t option, bool selected) = 0;
        virtual void OnSortChanged(std::size_t column, std::size_t option, bool ascending) = 0;
    };

    /** The glyphs of the sort directions (FontAwesome carets). */
    static constexpr const char* kAscendingGlyph = "\xef\x83\x98";  // U+F0D8
    static constexpr const char* kDescendingGlyph = "\xef\x83\x97"; // U+F0D7

    ResultListHeader(const std::string& name, const SResultListInfos& infos);
    ~ResultListHeader() override;

    void AddListener(IListener* listener) { mHeaderListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mHeaderListeners.erase(listener); }
    using SmartComponent::AddListener;
    using SmartComponent::RemoveListener;

    /** Binds the columns' children ("<name> Sort Button N", "<name> Sel
        Button N", "<name> Header Component N") and makes column 0 current. */
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void paint(juce::Graphics& g) override;

    void SetCurrentSortColumn(std::size_t column);
    void SetSortOrder(std::size_t column, bool ascending);
    std::size_t GetCurrentSortColumn() const { return mCurrentSortColumn; }

    void OnClick(DeclarativeUI::SmartComponent* child) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* child, const juce::MouseEvent& event) override;

    std::vector<SResultListColumn>& GetColumns() { return mColumns; }
    void SetTitle(std::string title) { mTitle = std::move(title); }
    void SetInfoText(std::string text) { mInfoText = std::move(text); }
    juce::Colour GetTitleColour() const { return mTitleColour; }
    juce::Colour GetTextActiveColour() const { return mTextActiveColour; }
    Button* GetSortButton(std::size_t column) const;
    DeclarativeUI::SmartComponent* GetHeaderComponent(std::size_t column) const;

protected:
    /** Shows the option menu at the select button and answers the chosen
        item (0: dismissed); a modal menu of the toolkit. */
    virtual int RunOptionMenu(const juce::PopupMenu& menu, Button& selectButton);

private:
    struct ColumnParts
    {
        Button* mSortButton = nullptr;
        Button* mSelectButton = nullptr;
        DeclarativeUI::SmartComponent* mHeaderComponent = nullptr;
    };

    void ShowSortGlyph(std::size_t column);
    void SetComponentTextColour(DeclarativeUI::SmartComponent& component, juce::Colour colour);
    void TellSortChanged(std::size_t column);
    int TitleHeight() const { return mTitle.empty() ? 0 : getHeight() / 4; }

    std::set<IListener*> mHeaderListeners;
    bool mLayoutReady = false;
    std::string mTitle;
    std::string mInfoText;
    bool mDisplayTitle;
    juce::Colour mTitleColour;
    juce::Colour mHeaderColour;
    juce::Colour mBarColour;
    juce::Colour mTextActiveColour;
    juce::Colour mTextGreyColour;
    juce::Colour mTextColour;
    juce::Colour mFillColour;
    std::string mFontTitle;
    std::string mFont;
    float mFontSizeTitle;
    float mFontSize;
    float mPaddingX;
    std::size_t mCurrentSortColumn = 0;
    std::vector<SResultListColumn> mColumns;
    std::vector<ColumnParts> mParts;
};
} // namespace Quilvane::JuceQuilvaneLib
