#pragma once
// The preset browser's tag list ("tagslistcomponent"): one row per colour tag
// of the tags controller, under the browser's "Liked Sounds Button". A click
// shows a tag's presets; in edit mode every tag is listed with a switch and a
// click shows or hides it in the menus; a row's menu renames the tag; presets
// dropped on a row go into its tag. Message thread only.

#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/UserPresetsViewBase.h"

#include <memory>
#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
}
class IPresetDragSource;
class IBrowserCore;

/** One tag's row: its colour dot, and the visibility switch in edit mode. */
class TagDetailComponent : public Button
{
public:
    explicit TagDetailComponent(const std::string& name) : Button(name, true) {}

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& event) override;
    /** The whole row takes clicks, also where it paints nothing. */
    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }

    std::string mTagName;
    std::string mDisplayName;
    std::string mColour;
    bool mShown = false;
    float mKnobInset = 0.0f;
    bool mCurrent = false;
    int mDotX = 0;
    bool mEditMode = false;
    juce::Colour mSwitchColour{0u};
    /** The last release was a popup-menu click (right button or Control). */
    bool mPopupClick = false;
};

class TagsListComponent : public UserPresetsViewBase, public ITagsView
{
public:
    /** The factory's creator; std::runtime_error without a preset browser controller. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    TagsListComponent(const std::string& name, TagsController& tags, IBrowserCore* browser);
    ~TagsListComponent() override;

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    bool keyPressed(const juce::KeyPress& key) override;
    /** The list is a group for screen readers; each row reads as its tag. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // ITagsView
    void UpdateTags(bool rebuild) override;
    void SetHighlightedRow(std::int32_t row, bool found) override;

    bool IsRowSelected(int row) const override;
    void OnRowActivated(int row) override;
    void OnRowMenuRequested(juce::Component* row) override;

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnFocusGained(DeclarativeUI::SmartComponent* component) override;
    /** The liked button going first leaves the list without it. */
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    /** The row menu ("Rename", id 1) and what its result does. */
    static juce::PopupMenu BuildRowMenu();
    void TakeRowMenuResult(TagDetailComponent* row, int result);
    /** Renames the row's tag (what the rename popup's confirmation does); the error text, or
        empty when it was renamed (or kept its name). */
    std::string RenameTag(const std::string& tagName, const std::string& oldDisplayName, const std::string& newName);

    TagDetailComponent* GetRow(int index) const;
    juce::Component* GetLikedButton() const { return mLikedButton; }

    int mTagIconX = 0;
    juce::Colour mSwitchColour{0u};

private:
    void OpenPopupRenameTag(TagDetailComponent& row);
    void SelectCursor(int row);
    void ToggleEditMode();
    void EndDrag(const SourceDetails& details);

    TagsController& mTags;
    IBrowserCore* mBrowser;
    juce::Component* mLikedButton = nullptr;
    std::optional<int> mHighlightedRow;
    IPresetDragSource* mDragSource = nullptr;
    std::optional<int> mDragOverRow;

    DeclarativeUI::SignalOf<void()> mOpenTagsView;
    DeclarativeUI::SignalOf<void()> mOpenAllSoundsView;
    DeclarativeUI::SignalOf<void()> mOpenFavoritesView;
    DeclarativeUI::SignalOf<void(const std::string&)> mSelectTag;
    DeclarativeUI::SignalOf<void(const std::string&)> mSetEditButtonText;
    DeclarativeUI::SignalOf<void()> mHideEditButton;
};
} // namespace Quilvane::JuceQuilvaneLib
