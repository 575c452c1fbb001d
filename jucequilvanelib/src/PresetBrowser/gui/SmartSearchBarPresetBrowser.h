#pragma once
// The preset browser's search box ("smartsearchbarpresetbrowser"): a search
// bar that shows matching filter values in the suggestion dialog under
// itself while the user types, turns a chosen suggestion into an active
// filter, validates a plain name search with Return (the first listed preset
// is loaded), and routes the arrow keys between its text, the suggestions and
// the chips of the active-filter strip. Works only with a browser controller.
// Message thread only.

#include "PresetBrowser/gui/SearchResultDialog.h"
#include "PresetBrowser/gui/SmartSearchBar.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
}
class FilterView;
class IBrowserCore;
class SearchResultComponent;
class SearchResultDialog;

class SmartSearchBarPresetBrowser : public SmartSearchBar
{
public:
    SmartSearchBarPresetBrowser(const std::string& name, const STextBoxAttribute& attributes,
                                juce::Component* reference, IBrowserCore* controller);
    ~SmartSearchBarPresetBrowser() override;

    /** The factory's creator; throws std::runtime_error without a browser controller. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared,
                                                                        DeclarativeUI::IUIPresetManager* presets);

    /** Takes over the component "SearchResultDialog" (CException when it is of another class)
        and the controller's active-filter strip. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    /** Makes the suggestion an active filter (its record toggles it) and clears the search. */
    void ApplySuggestion(SearchResultComponent& chip);
    /** The first row of the browser's preset result list takes the focus, when there is one. */
    void FocusFirstResultRow();

    SearchResultDialog* GetDialog() const { return mDialog.getComponent(); }
    FilterView* GetActiveFilterList() const { return mActiveFilters; }
    IBrowserCore* GetController() const { return mController; }
    /** "Currently ..." : what the active-filter strip holds, for screen readers. */
    std::string GetActiveFiltersText() const;
    /** The spoken description of the box for its current text. */
    std::string GetAccessibleText() const;

    void mouseDown(const juce::MouseEvent& event) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void SetValidateOnFocusLost(bool validate) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    void OnSearchRefreshed() override;
    void OnSearchValidated() override;

protected:
    /** The arrow keys between the text, the suggestions and the active-filter chips. */
    bool HandleKeyPress(const juce::KeyPress& key) override;
    void EncodeText() override;

private:
    bool HandleKey(const juce::KeyPress& key);
    bool HandleCommonKey(const juce::KeyPress& key);
    /** Gives the focus to the first or last visible chip of the active-filter strip; false
        (after announcing it) when the strip has none. */
    bool FocusChip(bool first);
    void EmitValidated();
    void UpdateAccessibleText();

    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mFilterValidatedVoid;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mFilterValidated;
    std::unique_ptr<DeclarativeUI::SignalOf<void()>> mDeleteKeyPressed;
    juce::Component* mReference;
    juce::Component::SafePointer<SearchResultDialog> mDialog;
    FilterView* mActiveFilters = nullptr;
    IBrowserCore* mController;
};
} // namespace Quilvane::JuceQuilvaneLib
