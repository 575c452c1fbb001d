#include "PresetBrowser/gui/UserPresetsViewBase.h"

#include <optional>

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/gui/SmartSearchBarSupport.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "Utils/AColour.h"
#include "graphics/ADrawable.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
DeclarativeUI::SmartComponent* SharedComponentNamed(DeclarativeUI::SShared& shared, const std::string& name)
{
    const auto found = shared.mComponents.find(name);
    return found != shared.mComponents.end() ? found->second : nullptr;
}

PlaylistController* RequiredPlaylistController(DeclarativeUI::IUIPresetManager* presets)
{
    return dynamic_cast<PlaylistController*>(RequireBrowserCore(presets).GetPlaylistController());
}

UserPresetsViewBase::UserPresetsViewBase(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"),
      mDraggingLine(std::make_unique<DeclarativeUI::SmartComponent>(name + "_DraggingLine"))
{
    RegisterSignal("IsEmpty", DeclarativeUI::e_void_int, &mIsEmpty);
    addChildComponent(mDraggingLine.get());
}

UserPresetsViewBase::~UserPresetsViewBase()
{
    for (const auto& row : mRows)
        row->RemoveListener(this);
    if (mHeldRow != nullptr)
        mHeldRow->RemoveListener(this);
}

void UserPresetsViewBase::ReadAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (XMLUtils::FindAttributeWithFallback("minimum-height-component", element, style) != nullptr)
        mMinimumHeightName = XMLUtils::GetExpandedAttribute(element, "minimum-height-component", shared, "", style);
    const auto colour = [&](const char* attribute, juce::Colour& target) {
        if (const auto read = AColour::FindColourAttribute(attribute, element, style, shared))
            target = *read;
    };
    colour("item-hover-color", mItemHoverColour);
    colour("item-active-color", mItemActiveColour);
    colour("text-color", mTextColour);
    colour("text-color-hover", mTextHoverColour);
    colour("text-color-active", mTextActiveColour);
    colour("text-color-grey", mTextGreyColour);
    colour("separator-color", mSeparatorColour);
    if (const auto line = AColour::FindColourAttribute("dragging-line-color", element, style, shared);
        line && *line != mDraggingLineColour)
    {
        mDraggingLineColour = *line;
        mDraggingLine->repaint();
    }
    // Expressions over the constants; the height is cut, not rounded.
    mItemHeight = static_cast<int>(
        XMLUtils::GetDoubleAttributeMax("item-h", element, style, shared, static_cast<double>(mItemHeight), INT_MAX));
    mCornerSize = static_cast<float>(XMLUtils::GetDoubleAttributeMax("item-rounded-corners-size", element, style,
                                                                     shared, static_cast<double>(mCornerSize),
                                                                     static_cast<double>(FLT_MAX)));
    mItemSpacing = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        "item-spacing", element, style, shared, static_cast<double>(mItemSpacing), static_cast<double>(FLT_MAX)));
}

void UserPresetsViewBase::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    mMinimumHeightComponent = mMinimumHeightName.empty() ? nullptr : SharedComponentNamed(shared, mMinimumHeightName);
    mMessagePopup = dynamic_cast<IMessagePopup*>(SharedComponentNamed(shared, "MessagePopup"));
    mTextInputPopup = dynamic_cast<ITextInputPopup*>(SharedComponentNamed(shared, "TextInputPopup"));
}

namespace
{
/** The x of the view's text part: its own, else the nearest its drawable chain gives; none when no part sets it. */
std::optional<float> TextXOf(const TextDrawable& text, float width)
{
    for (const TextDrawable* part = &text; part != nullptr; part = part->GetParent())
    {
        if (const auto& bounds = part->GetAbsoluteBounds())
            return bounds->getX();
        if (const auto& bounds = part->GetRelativeBounds())
            return bounds->getX() * width;
    }
    return std::nullopt;
}
} // namespace

void UserPresetsViewBase::StyleRow(Button& row)
{
    // The rows set their text as the view's text is set: its justification
    // (centred when nothing sets one) and its x.
    const TextDrawable& text = GetDrawable().GetTextPart();
    TextDrawable& rowText = row.GetDrawable().GetTextPart();
    if (rowText.GetJustification() != text.GetJustification())
    {
        rowText.SetJustification(text.GetJustification());
        row.repaint();
    }
    if (const auto x = TextXOf(text, static_cast<float>(getWidth())))
        row.GetDrawable().SetTextX(*x);
    ButtonToggleAttributes toggle;
    toggle.mIsToggle = true;
    toggle.mBgColourActive = mItemActiveColour;
    toggle.mTextColourActive = mTextActiveColour;
    toggle.mTextColourHover = mTextHoverColour;
    row.SetToggleAttributes(toggle);
    if (Button::IsSet(mItemHoverColour))
        row.SetHoverColour(mItemHoverColour);
    if (Button::IsSet(mTextColour))
        row.SetTextColour(mTextColour);
    if (mCornerSize > 0.0f)
    {
        row.GetDrawable().SetRoundedCorners(ADrawable::kAllSides);
        row.GetDrawable().SetCornerRadius(mCornerSize * GetRenderScale());
    }
    row.setVisible(true);
}

void UserPresetsViewBase::AddRow(std::unique_ptr<Button> row)
{
    StyleRow(*row);
    addAndMakeVisible(row.get());
    row->AddListener(this);
    row->setWantsKeyboardFocus(true);
    mRows.push_back(std::move(row));
    mIsEmpty(0);
}

void UserPresetsViewBase::ClearRows()
{
    const juce::MouseInputSource mouse = juce::Desktop::getInstance().getMainMouseSource();
    const bool pressed = mouse.getCurrentModifiers().isAnyMouseButtonDown();
    if (pressed && mHeldRow == nullptr)
    {
        juce::Component* under = mouse.getComponentUnderMouse();
        const int index = IndexOfRow(under);
        if (index >= 0)
        {
            mHeldRow = std::move(mRows[static_cast<std::size_t>(index)]);
            mRows.erase(mRows.begin() + index);
            mHeldRow->setVisible(false);
            mHeldRow->RemoveListener(this);
            removeChildComponent(mHeldRow.get());
        }
    }
    else if (!pressed && mHeldRow != nullptr)
        mRows.push_back(std::move(mHeldRow));
    for (auto& row : mRows)
    {
        row->RemoveListener(this);
        removeChildComponent(row.get());
    }
    mRows.clear();
    mSelection.clear();
    mAnchorRow = -1;
    repaint();
    mIsEmpty(1);
}

void UserPresetsViewBase::UpdateSelectionDisplay()
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i] != nullptr)
            mRows[i]->SetToggleState(IsRowSelected(static_cast<int>(i)));
}

int UserPresetsViewBase::IndexOfRow(const juce::Component* component) const
{
    if (component == nullptr)
        return -1;
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].get() == component)
            return static_cast<int>(i);
    return -1;
}

void UserPresetsViewBase::PaintHighlight(juce::Graphics& g)
{
    if (!mSeparators)
        return;
    const int scaled = static_cast<int>(GetRenderScale());
    const int thickness = scaled < 2 ? 1 : scaled;
    g.setColour(mSeparatorColour);
    for (const auto& row : mRows)
        if (row->isVisible())
            g.fillRect(0, row->getBottom() - thickness, getWidth(), thickness);
}

bool UserPresetsViewBase::OpenMessagePopup(const std::string& title, const std::string& text)
{
    if (mMessagePopup == nullptr)
        return false;
    mMessagePopup->Reset(IMessagePopup::kError);
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(text);
    mMessagePopup->Show();
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
