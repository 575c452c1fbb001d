#pragma once
// The base of the list views over the user's own organisation of presets (the
// tag list, later the playlist views): one column of owned row buttons with a
// selection, the rows' look read once from the view's XML element, the shared
// message and text-input popups, a hidden dragging line and the "IsEmpty"
// signal. Message thread only.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/buttons/Button.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI
class IBrowserCore;
class IMessagePopup;
class ITextInputPopup;
class PlaylistController;

/** The component of that name the builder made; null when there is none. */
DeclarativeUI::SmartComponent* SharedComponentNamed(DeclarativeUI::SShared& shared, const std::string& name);
/** That browser's playlist controller (null when it keeps another kind). */
PlaylistController* RequiredPlaylistController(DeclarativeUI::IUIPresetManager* presets);

class UserPresetsViewBase : public DeclarativeUI::SmartComponent,
                            public DeclarativeUI::ISmartComponentListener,
                            public juce::DragAndDropTarget
{
public:
    explicit UserPresetsViewBase(const std::string& name);
    ~UserPresetsViewBase() override;

    /** Reads the rows' look from the element (each attribute falling back to the element's
        "predefined-style"); an absent attribute leaves its member as it is. */
    void ReadAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    /** Finds the minimum-height component and the shared popups. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    /** Styles the row, adds it as a child listened to, and emits "IsEmpty" 0. */
    void AddRow(std::unique_ptr<Button> row);
    /** Destroys the rows (a row held under a pressed button survives, hidden, until the next
        clearing after the release), empties the selection and emits "IsEmpty" 1. */
    virtual void ClearRows();
    /** Each row's toggle state shows IsRowSelected. */
    virtual void UpdateSelectionDisplay();
    virtual bool IsRowSelected(int row) const { return mSelection.count(row) != 0; }
    virtual void OnRowActivated(int row) { (void)row; }
    virtual void OnRowMenuRequested(juce::Component* row) { (void)row; }

    /** Separator lines under the visible rows (when separators are on). */
    void PaintHighlight(juce::Graphics& g) override;

    /** The row's index, -1 when it is not a row. */
    int IndexOfRow(const juce::Component* component) const;
    const std::vector<std::unique_ptr<Button>>& GetRows() const { return mRows; }
    const Button* GetHeldRow() const { return mHeldRow.get(); }
    /** Shows an error in the shared message popup ("Error" and the text); false without one. */
    bool OpenMessagePopup(const std::string& title, const std::string& text);

    // The look, as read from the element.
    bool mSeparators = true;
    std::set<int> mSelection;
    int mAnchorRow = -1;
    juce::Colour mItemHoverColour{0u};
    juce::Colour mItemActiveColour{0u};
    /** "text-color": the rows' text in the off state (unset: the button's own). */
    juce::Colour mTextColour{Button::kUnsetColour};
    juce::Colour mTextHoverColour{0u};
    juce::Colour mTextActiveColour{0u};
    juce::Colour mTextGreyColour{0u};
    juce::Colour mSeparatorColour{0u};
    int mItemHeight = 85;
    float mCornerSize = 0.0f;
    float mItemSpacing = 0.0f;
    std::string mMinimumHeightName;
    DeclarativeUI::SmartComponent* mMinimumHeightComponent = nullptr;
    IMessagePopup* mMessagePopup = nullptr;
    ITextInputPopup* mTextInputPopup = nullptr;

protected:
    void StyleRow(Button& row);

    std::vector<std::unique_ptr<Button>> mRows;
    std::unique_ptr<DeclarativeUI::SmartComponent> mDraggingLine;
    juce::Colour mDraggingLineColour{0u};

private:
    DeclarativeUI::SignalOf<void(int)> mIsEmpty;
    std::unique_ptr<Button> mHeldRow;
};
} // namespace Quilvane::JuceQuilvaneLib
