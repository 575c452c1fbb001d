#pragma once
// The strip of the filters in force in the preset browser: one chip per
// active filter value, each with a delete cross; a click on a chip removes its
// filter. Its ends and Tab hand the keyboard to the browser's search bar.
// Message thread only.

#include "PresetBrowser/gui/SimpleFilledComponent.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ActiveFiltersModel;
class IPresetBrowserView;

/** A chip's delete cross: one icon glyph that takes no clicks (a click on it
    is a click on the chip). Its text-size setting s sizes the glyph to
    s x width / 2 of the cross's height, the scale on which a chip's own
    setting 2 / width fills the chip's height; it refits on every change of
    the setting or of its size. */
class ChipCross : public Button
{
public:
    explicit ChipCross(const std::string& name);
    void SetTextSize(float size);
    float GetTextSize() const { return mTextSize; }
    void resized() override;

private:
    void FitGlyph();
    float mTextSize = 0.0f;
};

class ActiveFiltersComponent : public SimpleFilledComponent
{
public:
    static constexpr const char* kChipHelp =
        ": Active filter, press Enter to remove it or arrow keys to navigate through other active filters.";
    /** The delete cross glyph of the icon font. */
    static constexpr const char* kCrossGlyph = "\xEE\xA4\x85";

    /** The factory's creator for "activefilterscomponent". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateActiveFiltersComponent(const rapidxml::xml_node<>* element, const std::string& name,
                                 DeclarativeUI::SShared& shared);

    ActiveFiltersComponent(const std::string& name, const SFilledComponentData& data);
    ~ActiveFiltersComponent() override;

    void AttachActiveFilters(ActiveFiltersModel* model) override { mActiveFilters = model; }
    ActiveFiltersModel* GetActiveFilters() const { return mActiveFilters; }

    bool IsItemSelected(const std::string& name) const override;
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void OnItemFocusGained(juce::Component* component) override;
    void OnItemFocusLost(juce::Component* component) override;
    void SetupItem(EditableButton& item, const std::string& name, bool selected, bool available) override;
    /** The layout, keeping a lone last element hidden (no filter is active). */
    void Reorganize() override;

private:
    IPresetBrowserView* BrowserView() const;

    ActiveFiltersModel* mActiveFilters = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
