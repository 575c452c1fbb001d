#include "PresetBrowser/gui/TagsListComponent.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "DeclarativeUI/BuilderServices.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetNameRule.h"
#include "PresetBrowser/BrowserInterfaces.h"
#include "Preset/PresetMenuSource.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/gui/SmartSearchBarSupport.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/TagFile.h"
#include "PresetBrowser/gui/NewPlaylistButton.h"
#include "PresetBrowser/gui/PlaylistComponent.h"
#include "PresetBrowser/gui/PlaylistLivePanel.h"
#include "PresetBrowser/gui/PlaylistsMenu.h"
#include "PresetBrowser/gui/PresetsResultListDragSource.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <climits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The rename popup's title icon. */
constexpr const char* kRenameIcon = "\xEE\xA7\xBE";
constexpr int kRenameMaxLength = 32;
constexpr int kRenameItem = 1;
} // namespace

// ---------------------------------------------------------------------------
// A tag's row

void TagDetailComponent::paint(juce::Graphics& g)
{
    Button::paint(g);
    const int height = getHeight();
    const float h = static_cast<float>(height);
    const float w = static_cast<float>(getWidth());
    const std::optional<juce::Colour> dot = mColour.empty() ? std::nullopt : AColour::TryParseColour(mColour);
    g.setColour(dot.value_or(GetTextColour()));
    const float diameter = static_cast<float>(height / 3);
    const juce::Rectangle<float> circle(static_cast<float>(mDotX), static_cast<float>(height / 3), diameter, diameter);
    if (mCurrent)
        g.fillEllipse(circle);
    else
        g.drawEllipse(circle.reduced(0.5f), 1.0f);
    if (!mEditMode)
        return;
    const float inset = mKnobInset;
    const float knob = 0.47f * h - 2.0f * inset;
    g.setColour(mShown ? mSwitchColour : juce::Colour(0xFFC4C4C4));
    g.fillRoundedRectangle(0.8f * w, 0.3f * h, 0.12f * w, 0.47f * h, 0.25f * h);
    const float offset = mShown ? 0.12f * w - (inset + knob) : inset;
    g.setColour(juce::Colours::white);
    g.fillEllipse(0.8f * w + offset, 0.3f * h + inset, knob, knob);
}

void TagDetailComponent::mouseUp(const juce::MouseEvent& event)
{
    mPopupClick = event.mods.isPopupMenu();
    Button::mouseUp(event);
}

// ---------------------------------------------------------------------------
// Creation

std::unique_ptr<DeclarativeUI::SmartComponent> TagsListComponent::Create(const rapidxml::xml_node<>* element,
                                                                         const std::string& name,
                                                                         DeclarativeUI::IUIPresetManager* presets,
                                                                         DeclarativeUI::SShared& shared)
{
    IBrowserCore* browser = &RequireBrowserCore(presets);
    if (browser->GetTags() == nullptr)
        throw std::runtime_error(kNoBrowserControllerText);
    auto list = std::make_unique<TagsListComponent>(name, *browser->GetTags(), browser);
    list->ReadAttributes(element, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    list->mTagIconX = XMLUtils::GetIntAttributeMax("tag-icon-x", element, style, shared, 0, INT_MAX);
    if (const auto colour = AColour::FindColourAttribute("switch-color", element, style, shared))
        list->mSwitchColour = *colour;
    return list;
}

TagsListComponent::TagsListComponent(const std::string& name, TagsController& tags, IBrowserCore* browser)
    : UserPresetsViewBase(name), mTags(tags), mBrowser(browser)
{
    mSeparators = false;
    mTags.SetView(this);
    mTags.LoadTags();
    using DeclarativeUI::SlotFunction;
    RegisterSignal("SelectTag", DeclarativeUI::e_void_string, &mSelectTag);
    RegisterSignal("OpenTagsView", DeclarativeUI::e_void_void, &mOpenTagsView);
    RegisterSignal("HideEditButton", DeclarativeUI::e_void_void, &mHideEditButton);
    RegisterSignal("SetEditButtonText", DeclarativeUI::e_void_string, &mSetEditButtonText);
    RegisterSignal("OpenAllSoundsView", DeclarativeUI::e_void_void, &mOpenAllSoundsView);
    RegisterSignal("OpenFavoritesView", DeclarativeUI::e_void_void, &mOpenFavoritesView);
    RegisterSlot("ExitTagsMode", DeclarativeUI::e_void_void,
                 SlotFunction<void()>([this] { mTags.SetCurrentTag(std::string(), false); }));
    RegisterSlot("ToggleEditMode", DeclarativeUI::e_void_void, SlotFunction<void()>([this] { ToggleEditMode(); }));
    RegisterSlot("ShouldHideEditButton", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (!mTags.mEditMode)
                         mHideEditButton();
                 }));
}

TagsListComponent::~TagsListComponent()
{
    if (mTags.GetView() == this)
        mTags.SetView(nullptr);
    if (auto* liked = dynamic_cast<DeclarativeUI::SmartComponent*>(mLikedButton))
        liked->RemoveListener(this);
}

void TagsListComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    UserPresetsViewBase::InitAfterAllGUILoaded(shared);
    mLikedButton = mBrowser != nullptr && mBrowser->View().GetBrowserView() != nullptr
                       ? mBrowser->View().GetBrowserView()->GetTagPanelButton()
                       : nullptr;
    if (auto* liked = dynamic_cast<DeclarativeUI::SmartComponent*>(mLikedButton))
        liked->AddListener(this);
    if (mLikedButton != nullptr)
        mLikedButton->setWantsKeyboardFocus(true);
    setVisible(true);
    UpdateTags(true);
}

// ---------------------------------------------------------------------------
// Rows

TagDetailComponent* TagsListComponent::GetRow(int index) const
{
    if (index < 0 || index >= static_cast<int>(mRows.size()))
        return nullptr;
    return dynamic_cast<TagDetailComponent*>(mRows[static_cast<std::size_t>(index)].get());
}

void TagsListComponent::UpdateTags(bool rebuild)
{
    if (rebuild)
    {
        ClearRows();
        for (std::size_t i = 0; i < mTags.mTags.size(); ++i)
        {
            const TagsController::TagRow& tag = mTags.mTags[i];
            auto row = std::make_unique<TagDetailComponent>(SmartComponent::GetName() + "_Item_" + std::to_string(i));
            row->mTagName = tag.name;
            row->mDisplayName = tag.display_name;
            row->mColour = tag.color;
            row->mShown = tag.shown;
            row->setTitle(tag.display_name);
            row->setDescription("Opens the " + tag.display_name + " preset tag");
            AddRow(std::move(row));
        }
    }
    const std::string shown = mTags.GetTagDisplayName();
    if (!shown.empty())
    {
        if (shown == "Liked")
            mOpenFavoritesView();
        else
            mOpenTagsView();
        mSelectTag(mTags.GetTagDisplayName());
    }
    else if (!mTags.GetCurrentTag().empty())
    {
        // The current tag is gone (deleted, or hidden while not editing).
        mTags.SetCurrentTag(std::string(), false);
        mOpenAllSoundsView();
    }
    LayoutChildren();
}

void TagsListComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float scale = GetRenderScale();
    const int height = static_cast<int>(scale * static_cast<float>(mItemHeight));
    int y = 0;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        TagDetailComponent* row = GetRow(static_cast<int>(i));
        if (row == nullptr || !row->isVisible())
            continue;
        row->setBounds(0, y, getWidth(), height);
        row->mCurrent = row->mTagName == mTags.GetCurrentTag();
        row->mDotX = static_cast<int>(static_cast<float>(mTagIconX) * scale);
        row->mSwitchColour = mSwitchColour;
        row->mKnobInset = 5.0f * scale;
        row->mEditMode = mTags.mEditMode;
        row->SetText(row->mDisplayName);
        row->repaint();
        y += height;
        if (i + 1 < mRows.size())
            y += static_cast<int>(mItemSpacing * scale);
    }
    if (mRows.empty())
    {
        if (getHeight() != 1)
            setSize(getWidth(), 1);
    }
    else if (y > 0 && y != getHeight())
        setSize(getWidth(), y);
    UpdateSelectionDisplay();
    repaint();
}

void TagsListComponent::SetHighlightedRow(std::int32_t row, bool found)
{
    if (found)
        mHighlightedRow = row;
    else
        mHighlightedRow.reset();
    UpdateSelectionDisplay();
}

bool TagsListComponent::IsRowSelected(int row) const
{
    if (row >= 0 && row < static_cast<int>(mTags.mTags.size()) &&
        mTags.mTags[static_cast<std::size_t>(row)].name == mTags.GetCurrentTag())
        return true;
    if (mDragOverRow)
        return *mDragOverRow == row;
    if (mHighlightedRow)
        return *mHighlightedRow == row;
    return false;
}

// ---------------------------------------------------------------------------
// Clicks, menus and keys

void TagsListComponent::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (dynamic_cast<Button*>(component) == nullptr)
        return;
    DeclarativeUI::RunGuarded("TagsListComponent click", [&] {
        const int index = IndexOfRow(component);
        auto* row = dynamic_cast<TagDetailComponent*>(component);
        if (index >= 0 && row != nullptr && row->mPopupClick)
            OnRowMenuRequested(component);
        else if (index >= 0 || component == mLikedButton)
            OnRowActivated(index);
        mHighlightedRow.reset();
        UpdateSelectionDisplay();
    });
}

void TagsListComponent::OnRowActivated(int row)
{
    const int count = static_cast<int>(mTags.mTags.size());
    if (row < -1 || row >= count)
        return;
    if (row == -1)
    {
        mTags.SetCurrentTag("Liked", true);
        mAnchorRow = -1;
        return;
    }
    TagsController::TagRow& tag = mTags.mTags[static_cast<std::size_t>(row)];
    if (mTags.mEditMode)
    {
        if (mBrowser == nullptr)
            return;
        TagFile file(tag.name, mBrowser);
        const bool shown = !file.GetData().show_in_menu;
        file.GetData().show_in_menu = shown;
        mBrowser->GetModel().TagRows().SetTagShownInMenu(file.GetKey(), shown);
        file.Write();
        tag.shown = shown;
        if (TagDetailComponent* detail = GetRow(row))
        {
            detail->mShown = shown;
            detail->repaint();
        }
        return;
    }
    // The tag first, so that the results the tag view shows are the tag's.
    mTags.SetCurrentTag(tag.name, true);
    if (mBrowser != nullptr)
    {
        if (mBrowser->AsMenuSource().GetListMode() == PresetBrowserModel::kListTag)
            mBrowser->RunFilterQuery(true, true);
        else
            mBrowser->SetListMode(PresetBrowserModel::kListTag, true);
    }
    if (TagDetailComponent* detail = GetRow(row); detail != nullptr && detail->isShowing())
        detail->grabKeyboardFocus();
}

juce::PopupMenu TagsListComponent::BuildRowMenu()
{
    juce::PopupMenu menu;
    menu.addItem(kRenameItem, "Rename", true, false);
    return menu;
}

void TagsListComponent::OnRowMenuRequested(juce::Component* row)
{
    if (mTags.mEditMode)
        return;
    juce::Component::SafePointer<TagsListComponent> self(this);
    juce::Component::SafePointer<TagDetailComponent> target(dynamic_cast<TagDetailComponent*>(row));
    // Targeted at the list, the menu takes the editor's scale (a smaller
    // editor size shows it smaller too); it opens at the pointer.
    BuildRowMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition(),
                                 [self, target](int result) {
                                     if (self != nullptr)
                                         self->TakeRowMenuResult(target.getComponent(), result);
                                 });
}

void TagsListComponent::TakeRowMenuResult(TagDetailComponent* row, int result)
{
    if (result == kRenameItem && row != nullptr)
        OpenPopupRenameTag(*row);
    else
        UpdateSelectionDisplay();
}

void TagsListComponent::OpenPopupRenameTag(TagDetailComponent& row)
{
    if (mTextInputPopup == nullptr)
        return;
    juce::Component::SafePointer<TagsListComponent> self(this);
    const std::string tagName = row.mTagName;
    const std::string displayName = row.mDisplayName;
    mTextInputPopup->Open(
        [self, tagName, displayName](const std::string& newName) {
            if (self == nullptr)
                return true;
            std::string error;
            try
            {
                error = self->RenameTag(tagName, displayName, newName);
            }
            catch (const std::exception& failure)
            {
                error = failure.what();
            }
            if (!error.empty())
                self->OpenMessagePopup("Error", error);
            return true;
        },
        displayName, "Rename Tag", kRenameIcon, kRenameMaxLength);
    if (auto* popup = dynamic_cast<IMessagePopup*>(mTextInputPopup))
        popup->Show();
}

std::string TagsListComponent::RenameTag(const std::string& tagName, const std::string& oldDisplayName,
                                         const std::string& newName)
{
    if (newName == oldDisplayName)
    {
        mSelectTag(newName);
        return std::string();
    }
    if (mBrowser == nullptr)
        return "This tag does not exist";
    PresetBrowserModel& model = mBrowser->GetModel();
    if (model.TagRows().GetTagNameFromDisplayName(oldDisplayName).empty())
        return "This tag does not exist";
    if (!model.TagRows().GetTagNameFromDisplayName(newName).empty())
        return "This tag already exists";
    if (const int code = PresetNameRule::ValidateName(newName); code != 0)
        return PresetNameRule::GetNameErrorMessage("Tag", code);
    // The file first: a name it cannot keep (a full disk) is not shown either.
    TagFile file(tagName, mBrowser);
    file.GetData().display_name = newName;
    if (!file.Write())
        return "The tag file \"" + file.GetPath() + "\" could not be written: the tag keeps its name.";
    model.TagRows().SetTagDisplayName(file.GetKey(), newName);
    mTags.Reload();
    mSelectTag(newName);
    return std::string();
}

void TagsListComponent::ToggleEditMode()
{
    mTags.mEditMode = !mTags.mEditMode;
    mSetEditButtonText(mTags.mEditMode ? "Done" : "Edit");
    mTags.Reload();
}

void TagsListComponent::SelectCursor(int row)
{
    mSelection = {row};
    mAnchorRow = row;
    if (TagDetailComponent* detail = GetRow(row); detail != nullptr && detail->isShowing())
        detail->grabKeyboardFocus();
    else if (row == -1 && mLikedButton != nullptr && mLikedButton->isShowing())
        mLikedButton->grabKeyboardFocus();
}

bool TagsListComponent::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool ownFocus = hasKeyboardFocus(false);
    const int count = static_cast<int>(mRows.size());
    if (code == juce::KeyPress::tabKey && !ownFocus)
    {
        grabKeyboardFocus();
        return true;
    }
    if (code == juce::KeyPress::downKey)
    {
        SelectCursor(ownFocus || mAnchorRow < -2 || mAnchorRow + 1 >= count ? -1 : mAnchorRow + 1);
        return true;
    }
    if (code == juce::KeyPress::upKey)
    {
        if (ownFocus)
            SelectCursor(-1);
        else if (mAnchorRow < 0 || mAnchorRow > count)
            SelectCursor(count - 1);
        else
            SelectCursor(mAnchorRow - 1);
        return true;
    }
    return SmartComponent::keyPressed(key);
}

std::unique_ptr<juce::AccessibilityHandler> TagsListComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::group);
}

void TagsListComponent::OnFocusGained(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mLikedButton)
        mAnchorRow = -1;
}

void TagsListComponent::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    UserPresetsViewBase::OnComponentDeleted(component);
    if (component != nullptr && component == mLikedButton)
        mLikedButton = nullptr;
}

// ---------------------------------------------------------------------------
// Presets dropped on a tag

bool TagsListComponent::isInterestedInDragSource(const SourceDetails& details)
{
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void TagsListComponent::itemDragEnter(const SourceDetails& /*details*/)
{
    mDragOverRow.reset();
}

void TagsListComponent::itemDragMove(const SourceDetails& details)
{
    for (int i = 0; i < static_cast<int>(mRows.size()); ++i)
    {
        TagDetailComponent* row = GetRow(i);
        if (row == nullptr || !row->getBounds().contains(details.localPosition))
            continue;
        if (mDragOverRow && *mDragOverRow == i)
            return;
        mDragOverRow = i;
        UpdateSelectionDisplay();
        mDragSource = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
        if (details.sourceComponent != nullptr)
            details.sourceComponent->setMouseCursor(juce::MouseCursor::CopyingCursor);
        return;
    }
    mDragOverRow.reset();
    UpdateSelectionDisplay();
}

void TagsListComponent::EndDrag(const SourceDetails& details)
{
    if (details.sourceComponent != nullptr)
        details.sourceComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragOverRow.reset();
    mDragSource = nullptr;
    UpdateSelectionDisplay();
}

void TagsListComponent::itemDragExit(const SourceDetails& details)
{
    EndDrag(details);
}

void TagsListComponent::itemDropped(const SourceDetails& details)
{
    DeclarativeUI::RunGuarded("TagsListComponent drop", [&] {
        TagDetailComponent* row = mDragOverRow ? GetRow(*mDragOverRow) : nullptr;
        if (row != nullptr && mDragSource != nullptr &&
            mDragSource == dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()))
        {
            std::vector<std::string> paths;
            for (const DraggedPreset& preset : mDragSource->GetDraggedPresets())
                paths.push_back(preset.mPath);
            if (mTags.AddPresetsToTag(paths, row->mTagName) == TagsController::kTagFileNotWritten)
                OpenMessagePopup("Error", mTags.TagFileFailureMessage(row->mTagName));
        }
    });
    EndDrag(details);
}

void RegisterTagsViewWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("tagslistcomponent", {DeclarativeUI::WidgetRegistry::Adapt(&TagsListComponent::Create)});
    registry.Register("playlistsmenu", {DeclarativeUI::WidgetRegistry::Adapt(&PlaylistsMenu::Create)});
    registry.Register("newplaylistbutton", {DeclarativeUI::WidgetRegistry::Adapt(&NewPlaylistButton::Create)});
    registry.Register("playlistcomponent", {DeclarativeUI::WidgetRegistry::Adapt(&PlaylistComponent::Create)});
    registry.Register("liveplaylistpanel", {DeclarativeUI::WidgetRegistry::Adapt(&PlaylistLivePanel::Create)});
    registry.Register("liveplaylistcomponent", {DeclarativeUI::WidgetRegistry::Adapt(&PlaylistLiveComponent::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
