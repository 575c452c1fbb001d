#pragma once
// The column header above the preset result list: "NAME", "TYPE" and a third
// column switched between "DESIGNER" and "BANK", sorting through the base's
// sort buttons and option menus, the Favorites and Featured toggles placed
// above the list's like and featured icons, and the result and selection
// counts published as texts. The browser panel listens and restores it.

#include "widgets/lists/ResultListHeader.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Button;

class PresetsResultListHeader : public ResultListHeader
{
public:
    class IListener : public ResultListHeader::IListener
    {
    public:
        /** The Favorites button changed (its new state; true when the user clicked). */
        virtual void OnFavoritesToggled(bool /*on*/, bool /*byUser*/) {}
        virtual void OnFeaturedToggled(bool /*on*/, bool /*byUser*/) {}
    };

    /** The base draws no title and count texts: the counts go out as signals. */
    PresetsResultListHeader(const std::string& name, const SResultListInfos& infos);
    ~PresetsResultListHeader() override;

    /** Listeners of the header; those of this header's own listener kind also hear the
        Favorites and Featured buttons and the column reset. */
    void AddListener(ResultListHeader::IListener* listener);
    void RemoveListener(ResultListHeader::IListener* listener);
    using SmartComponent::AddListener;
    using SmartComponent::RemoveListener;

    /** Two columns ("NAME", "TYPE") or three (with "DESIGNER" / "BANK"); key 0 current. */
    void SetTwoColumns(bool on);
    bool IsTwoColumns() const { return mTwoColumns; }
    /** The count text: n and " preset", "s" from 2 on, " ( k selected )" from 2 selected on;
        then "Show results (n)". */
    void SetCounts(std::size_t selected, std::size_t results);
    /** A count of presets in words: "No presets", "1 preset", "12 presets". */
    static std::string CountText(std::size_t count);
    /** Columns 1 and 2 back to their first key, sort buttons off; column 3 to key k (k != -1,
        its listeners told); column 1 sorted. */
    void ResetColumns(int thirdColumnKey);
    /** The buttons' x above the list's icons. */
    void PlaceHeaderButtons();

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    /** Lays the columns and the buttons out at the new size. */
    void resized() override;
    void OnClick(DeclarativeUI::SmartComponent* child) override;

    void SetFeaturedIconOffset(int offset) { mFeaturedIconOffset = offset; }
    int GetFeaturedIconOffset() const { return mFeaturedIconOffset; }
    Button* GetFavoritesButton() const { return mFavoritesButton; }
    Button* GetFeaturedButton() const { return mFeaturedButton; }
    Button* GetRandomButton() const { return mRandomButton; }
    const std::string& GetCountText() const { return mCountText; }

private:
    std::vector<IListener*> mOwnListeners;
    float mPaddingX;
    bool mTwoColumns = false;
    int mFeaturedIconOffset = 40;
    Button* mFavoritesButton = nullptr;
    Button* mFeaturedButton = nullptr;
    Button* mRandomButton = nullptr;
    std::string mCountText;
    DeclarativeUI::SignalOf<void(const std::string&)> mNumSelectedText;
    DeclarativeUI::SignalOf<void(const std::string&)> mNumSelectedShowResultsText;
};
} // namespace Quilvane::JuceQuilvaneLib
