// The filter grid's attributes, items, selection, clicks, signals and slots.

#include "PresetBrowser/gui/SimpleFilledComponent.h"

#include "PresetBrowser/gui/EditableButton.h"

#include "Utils/SShared.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"
#include "graphics/TextDrawable.h"
#include "widgets/layout/ZoomableComponent.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::SignalOf;
using DeclarativeUI::SlotFunction;
using Node = rapidxml::xml_node<>;

namespace
{
/** Splits at "," without empty pieces; the pieces are not trimmed. */
std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (start <= text.size())
    {
        const std::string::size_type comma = text.find(',', start);
        const std::string::size_type end = comma == std::string::npos ? text.size() : comma;
        if (end > start)
            names.push_back(text.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return names;
}

std::string Join(const std::vector<std::string>& names)
{
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i)
        joined += (i == 0 ? "" : ",") + names[i];
    return joined;
}

/** Comma-separated integers (base 10); a part that is not one throws, naming the attribute. */
std::vector<int> SplitIntegers(const std::string& text, const char* attribute)
{
    std::vector<int> values;
    if (text.empty())
        return values;
    std::string::size_type start = 0;
    while (true)
    {
        const std::string::size_type comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        try
        {
            values.push_back(std::stoi(part));
        }
        catch (const std::logic_error&)
        {
            throw std::invalid_argument(std::string("Attribute ") + attribute + " is not a list of integers: " + text);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return values;
}

/** Sets a flag for its lifetime. */
struct ScopedFlag
{
    explicit ScopedFlag(bool& flag) : mFlag(flag) { mFlag = true; }
    ~ScopedFlag() { mFlag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
    bool& mFlag;
};

juce::uint8 AlphaOf(float alpha)
{
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(alpha * 255.0f));
}
} // namespace

// ---------------------------------------------------------------- creation

SimpleFilledComponent::SFilledComponentData
SimpleFilledComponent::ReadFilledComponentData(const Node* element, DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    SFilledComponentData d;
    const auto has = [&](const char* name) { return XMLUtils::FindAttributeWithFallback(name, element, style); };
    const auto number = [&](const char* name, double fallback) {
        return XMLUtils::GetDoubleAttributeMax(name, element, style, shared, fallback, 3.40282e+38);
    };
    const auto integer = [&](const char* name, int fallback) { return static_cast<int>(number(name, fallback)); };
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetBoolAttribute(name, element, style, shared, fallback);
    };
    const auto positive = [&](const char* name) { return number(name, 0.0) > 0.0; };
    const auto colour = [&](const char* name, juce::Colour& target) {
        if (const auto* attribute = has(name))
            target = AColour::GetColourFromAttribute(attribute, shared);
    };
    const auto text = [&](const char* name, const std::string& fallback) {
        return XMLUtils::GetExpandedAttribute(element, name, shared, fallback, style);
    };

    d.mElemByRow = integer("elem-by-row", 0);
    d.mMaxRows = integer("max-rows", 0);
    d.mPadding = static_cast<float>(number("padding", 0.0));
    d.mBottomPadding = flag("bottom-padding", false);
    d.mItemRoundedCornersSize =
        XMLUtils::GetIntAttributeMax("item-rounded-corners-size", element, style, shared, 0, 2147483647);
    d.mItemBorderThickness =
        XMLUtils::GetIntAttributeMax("item-border-thickness", element, style, shared, 0, 2147483647);
    colour("item-active-color", d.mItemActiveColour);
    colour("item-bg-color", d.mItemBgColour);
    colour("item-hover-color", d.mItemHoverColour);
    colour("hover-active-color", d.mHoverActiveColour);
    colour("item-disable-color", d.mItemDisableColour);
    colour("item-bg-disable-color", d.mItemBgDisableColour);
    colour("item-border-disable-color", d.mItemBorderDisableColour);
    colour("text-color-active", d.mTextColourActive);
    colour("text-color-hover", d.mTextColourHover);
    colour("border-color-active", d.mBorderColourActive);
    colour("border-hover-color", d.mBorderHoverColour);
    colour("title-text-color", d.mTitleTextColour);
    colour("title-text-selected-color", d.mTitleTextSelectedColour);
    d.mDefaultSelected = text("default-selected", "");
    XMLUtils::RequireAttribute(has("item-h"), "jucequilvanelib/src/PresetBrowser/SmartFilledComponent", __LINE__,
                               "item-h");
    d.mItemHeight = static_cast<float>(number("item-h", 0.0));
    const std::string mode = text("not-matching", "obscure");
    d.mNotMatching = mode == "show" ? kShowNotMatching : (mode == "hide" ? kHideNotMatching : kObscureNotMatching);
    d.mMultipleSelectionUsingCommand = flag("multiple-selection-using-command", true);
    d.mCharsBeforeEllipsize = std::atoi(text("nb-char-before-ellipsize", "0").c_str());
    d.mImageOn = text("item-bg-img-on", "");
    d.mImageOff = text("item-bg-img-off", "");
    d.mImageOnHover = text("item-bg-img-on-hover", "");
    d.mImageOffHover = text("item-bg-img-off-hover", "");
    d.mImageDisable = text("item-bg-img-disable", "");
    d.mLastElement = positive("last-element");
    if (has("last-element") != nullptr)
        d.mLastElementName = text("last-element-name", "");
    d.mDynamicWidth = flag("dynamic-width", false);
    d.mDisplayTitleOutOfElement = flag("display-title-out-of-element", false);
    d.mTitleBounds = text("title-bounds", "");
    d.mTitleFontSizeRatio = static_cast<float>(number("title-fontsize-ratio", 1.0));
    if (has("title-justification") != nullptr)
        d.mTitleJustification = GetJustificationFromAttribute(text("title-justification", ""), "title-justification");
    d.mElementResize = flag("element-resize", false);
    d.mElementBounds = text("element-bounds", "");
    d.mImagePath = text("image-path", "");
    d.mImageType = text("image-type", "png");
    d.mSeparator = positive("separator");
    colour("separator-color", d.mSeparatorColour);
    d.mCross = positive("cross");
    d.mHighlightAlpha = static_cast<float>(number("highlight-alpha", 0.6));
    d.mPreviewPanel = flag("preview-panel", false);
    d.mCloseOnClick = flag("close-on-click", true);
    d.mIsTitleButton = flag("is-title-button", false);
    d.mAdaptToChildrenWidth = flag("adapt-to-children-width", false);
    return d;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SimpleFilledComponent::CreateSimpleFilledComponent(const Node* element, const std::string& name,
                                                   DeclarativeUI::SShared& shared)
{
    return std::make_unique<SimpleFilledComponent>(name, ReadFilledComponentData(element, shared));
}

SimpleFilledComponent::SimpleFilledComponent(const std::string& name, const SFilledComponentData& data)
    : DrawnSmartComponent(name), ISmartComponentListener(name + "_Listener"), mData(data),
      mTitleBounds(SplitIntegers(data.mTitleBounds, "title-bounds")),
      mElementBounds(SplitIntegers(data.mElementBounds, "element-bounds")), mRowSeparators(*this),
      mCompanions(*this, *this), mGridSignals([this] { return Join(GetSelectedItems()); })
{
    if (mData.mMaxRows != 0)
    {
        mFirstShownIndex = 0;
        mShowAll = false;
    }
    setSize(getWidth(), static_cast<int>(mData.mItemHeight));
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

SimpleFilledComponent::~SimpleFilledComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    for (auto& item : mItems)
        item->RemoveListener(this);
}

// ---------------------------------------------------------------- the list

SimpleFilledComponent::ItemRange SimpleFilledComponent::ShownItems() const
{
    return {mItems.begin(), mItems.begin() + static_cast<std::ptrdiff_t>(std::min(mShownCount, mItems.size()))};
}

EditableButton* SimpleFilledComponent::GetItem(std::size_t index) const
{
    return index < mItems.size() ? mItems[index].get() : nullptr;
}

std::int32_t SimpleFilledComponent::IndexOfItem(const juce::Component* component) const
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].get() == component)
            return static_cast<std::int32_t>(i);
    return -1;
}

EditableButton* SimpleFilledComponent::LastElement() const
{
    if (!mData.mLastElement || mShownCount == 0 || mShownCount > mItems.size())
        return nullptr;
    return mItems[mShownCount - 1].get();
}

std::vector<std::string> SimpleFilledComponent::GetSelectedItems() const
{
    std::set<std::string> selected;
    for (const auto& item : ShownItems())
    {
        const std::string text = item->GetFullText();
        if (item->GetToggleState() && text != GetAddItemName() && text != mData.mLastElementName)
            selected.insert(text);
    }
    return {selected.begin(), selected.end()};
}

std::vector<std::string> SimpleFilledComponent::GetItems() const
{
    std::vector<std::string> texts;
    for (const auto& item : ShownItems())
        texts.push_back(item->GetFullText());
    return texts;
}

bool SimpleFilledComponent::IsItemAvailable(const std::string& /*name*/) const
{
    return true;
}

bool SimpleFilledComponent::IsItemSelected(const std::string& name) const
{
    const std::vector<std::string> selected = GetSelectedItems();
    return std::binary_search(selected.begin(), selected.end(), name);
}

bool SimpleFilledComponent::IsItemDisabled(const std::string& name) const
{
    for (const auto& item : ShownItems())
        if (item->GetFullText() == name && !item->isEnabled())
            return true;
    return false;
}

std::set<std::string> SimpleFilledComponent::GetVisibleItemNames() const
{
    std::set<std::string> names;
    for (const auto& item : ShownItems())
    {
        const std::string text = item->GetFullText();
        if (item->isVisible() && text != GetAddItemName() && text != mData.mLastElementName)
            names.insert(text);
    }
    return names;
}

std::string SimpleFilledComponent::GetItemImage(const std::string& name) const
{
    return const_cast<SimpleFilledComponent*>(this)->GetItemImage(name, false, true);
}

void SimpleFilledComponent::SetItems(const std::vector<std::string>& names, bool keepHistory, bool clearHistory)
{
    std::vector<std::string> all = names;
    if (mData.mLastElement)
        all.push_back(mData.mLastElementName);
    SetItemCount(all.size());
    const int justification = ADrawable::GetTextPart().GetJustification();
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        if (i >= mItems.size())
            throw std::out_of_range(kIndexError);
        EditableButton& item = *mItems[i];
        item.SetText(all[i]);
        item.setTitle(all[i] + mHelpSuffix);
        item.setDescription({});
        item.setHelpText({});
        if (all[i] == GetAddItemName())
            item.SetEditable(true);
        else
        {
            item.StopEditing();
            item.SetEditable(false);
        }
        item.GetDrawable().GetTextPart().SetJustification(justification);
        item.FitTextFont();
        RefreshItem(i);
    }
    UpdateTitleColour();
    LayoutChildren();
    mKeepHistory = keepHistory;
    if (clearHistory)
        mSelectionHistory.clear();
    if (mGridSignals.IsRegistered("ComponentChanged"))
    {
        const std::vector<std::string> selected = GetSelectedItems();
        std::vector<std::string> visible;
        for (const auto& item : mItems)
            if (item->isVisible())
                visible.push_back(item->GetFullText());
        std::sort(visible.begin(), visible.end());
        std::vector<std::string> both;
        std::set_intersection(selected.begin(), selected.end(), visible.begin(), visible.end(),
                              std::back_inserter(both));
        both.erase(std::unique(both.begin(), both.end()), both.end());
        mGridSignals.EmitText("ComponentChanged", Join(both));
    }
    // A zoomable that follows its content's size takes the new height.
    if (auto* zoomable = dynamic_cast<ZoomableComponent*>(findParentComponentOfClass<DeclarativeUI::SmartComponent>());
        zoomable != nullptr && zoomable->isShowing())
        zoomable->FitToAttachedComponent();
}

void SimpleFilledComponent::SetItemCount(std::size_t count)
{
    const std::size_t former = mItems.size();
    for (std::size_t i = former; i < count; ++i)
    {
        auto item = std::make_unique<EditableButton>(GetName() + " filters button " + std::to_string(i), false);
        const int height = static_cast<int>(mData.mItemHeight * mScale);
        item->setSize(height, height);
        item->SetFont(ADrawable::GetTextPart().GetFont());
        item->GetDrawable().GetTextPart().SetJustification(ADrawable::GetTextPart().GetJustification());
        item->SetMaxDisplayLength(mData.mCharsBeforeEllipsize);
        // A preview item does not stay on: its release switches it off again.
        item->SetToggle(!mData.mPreviewPanel);
        item->GetDrawable().SetBorderOffset(ADrawable::GetBorderOffset());
        ApplyItemColours(*item);
        item->setWantsKeyboardFocus(!mGridNavigation);
        for (const auto& drawable : mTemplateDrawables)
            item->AddItemDrawable(CopyDrawable(*drawable));
        item->LayoutChildren();
        item->setVisible(true);
        addChildComponent(*item);
        mItems.push_back(std::move(item));
    }
    if (mData.mSeparator && mData.mElemByRow >= 1)
        mRowSeparators.Create(former, count, static_cast<std::size_t>(mData.mElemByRow), GetName(),
                              IsSet(mData.mSeparatorColour) ? mData.mSeparatorColour : juce::Colour(0u),
                              std::max(1, static_cast<int>(2.0f * mScale)));
    if (count > mShownCount)
    {
        for (std::size_t i = mShownCount; i < std::min(count, former); ++i)
            mItems[i]->setVisible(true);
    }
    else
    {
        for (std::size_t i = count; i < std::min(mItems.size(), mShownCount); ++i)
        {
            if (count == 0 && !mGridNavigation && mItems[i]->hasKeyboardFocus(true))
                mItems[i]->keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
            HideItem(*mItems[i]);
        }
    }
    mShownCount = count;
    mGridSignals.EmitInt("IsEmpty", count == 0 ? 1 : 0);
    const bool oneRow = static_cast<std::size_t>(std::max(0, mData.mElemByRow)) >= count && mData.mElemByRow >= 0;
    mGridSignals.EmitInt("DisableNext", oneRow ? 1 : 0);
    mGridSignals.EmitInt("HideSeeAll", oneRow ? 1 : 0);
}

void SimpleFilledComponent::HideItem(EditableButton& item)
{
    item.setVisible(false);
    for (juce::Component* companion : mCompanions.Of(item))
        companion->setVisible(false);
}

ButtonToggleAttributes SimpleFilledComponent::ItemToggleAttributes(juce::Colour textActive) const
{
    const SFilledComponentData& d = mData;
    ButtonToggleAttributes toggle;
    toggle.mImageOn = d.mImageOn;
    toggle.mImageOff = d.mImageOff;
    toggle.mImageHoverOn = d.mImageOnHover.empty() ? d.mImageOn : d.mImageOnHover;
    toggle.mImageHoverOff = d.mImageOffHover.empty() ? d.mImageOff : d.mImageOffHover;
    toggle.mImageDisable = d.mImageDisable;
    // Items react on the press, and only the left button without control toggles them.
    toggle.mTriggerOnMouseDown = true;
    toggle.mLeftClickOnly = true;
    toggle.mTextColourActive = textActive;
    toggle.mTextColourHover = d.mTextColourHover;
    toggle.mBgColourActive = d.mItemActiveColour;
    toggle.mHoverActiveColour = IsSet(d.mHoverActiveColour) ? d.mHoverActiveColour : d.mItemActiveColour;
    toggle.mBorderColourActive = d.mBorderColourActive;
    toggle.mBorderColourHover = d.mBorderHoverColour;
    // With a border, the selected border follows the active text colour
    // unless it has its own, and the hover border is that colour lighter.
    if (ADrawable::IsBorderVisible() && ADrawable::GetBorder().GetThickness() > 0.0f)
    {
        const juce::Colour active = IsSet(d.mBorderColourActive) ? d.mBorderColourActive : textActive;
        toggle.mBorderColourActive = active;
        if (!IsSet(toggle.mBorderColourHover) || textActive != d.mTextColourActive)
            toggle.mBorderColourHover = active.withAlpha(AlphaOf(d.mHighlightAlpha));
    }
    return toggle;
}

void SimpleFilledComponent::ApplyItemColours(Button& item)
{
    const SFilledComponentData& d = mData;
    const ButtonToggleAttributes toggle = ItemToggleAttributes(d.mTextColourActive);
    item.SetToggleAttributes(toggle);
    item.SetClickOnPress(true);
    item.SetTextColour(GetGridTextColour());
    item.SetBackgroundColour(IsSet(d.mItemBgColour) ? d.mItemBgColour : juce::Colour(0u));
    if (IsSet(d.mItemHoverColour))
        item.SetHoverColour(d.mItemHoverColour);
    item.setRepaintsOnMouseActivity(IsSet(d.mItemHoverColour));
    if (IsSet(d.mItemDisableColour))
        item.GetDisableDrawable().GetBackground().SetColour(d.mItemDisableColour);
    if (IsSet(d.mItemBorderDisableColour))
        item.GetDisableDrawable().GetBorder().SetColour(d.mItemBorderDisableColour);
    item.GetDrawable().GetBorder().SetColour(ADrawable::GetBorder().GetColour());
    const bool border = ADrawable::IsBorderVisible() && ADrawable::GetBorder().GetThickness() > 0.0f;
    item.GetDrawable().SetBorderVisible(border || d.mItemBorderThickness > 0);
    item.GetDrawable().GetBorder().SetThickness(static_cast<float>(d.mItemBorderThickness) * GetRenderScale());
    item.GetDrawable().SetRoundedCorners(ADrawable::GetRoundedCorners());
    item.GetDrawable().SetCornerRadius(static_cast<float>(d.mItemRoundedCornersSize) * GetRenderScale());
    item.GetDrawable().SetTextDisplayed(ADrawable::IsTextDisplayed());
    item.SetDisabledTint(GetDisabledTint());
    item.SetToggleState(!item.GetToggleState());
    item.SetToggleState(!item.GetToggleState());
    item.AddListener(this);
}

juce::Colour SimpleFilledComponent::GetGridTextColour() const
{
    return ADrawable::GetTextPart().GetColour();
}

juce::Colour SimpleFilledComponent::GetItemColour(std::size_t /*index*/, bool selected) const
{
    if (mData.mNotMatching == kObscureNotMatching && selected)
        return mData.mItemActiveColour;
    return mData.mItemBgColour;
}

void SimpleFilledComponent::RefreshItem(std::size_t index)
{
    const ScopedFlag refreshing(mRefreshing);
    if (index >= mItems.size())
        throw std::out_of_range(kIndexError);
    EditableButton& item = *mItems[index];
    const std::string name = item.GetFullText();
    const bool selected = IsItemSelected(name);
    const bool available = IsItemAvailable(name);
    const juce::Colour fill = GetItemColour(index, selected);
    switch (mData.mNotMatching)
    {
    case kShowNotMatching:
        item.setVisible(index < mShownCount);
        item.SetToggleState(selected);
        item.SetBackgroundColour(IsSet(fill) ? fill : juce::Colour(0u));
        break;
    case kObscureNotMatching:
    {
        item.setVisible(index < mShownCount);
        item.SetToggleState(selected);
        const juce::Colour text = GetGridTextColour();
        item.SetTextColour(available || selected ? text : text.withAlpha(static_cast<juce::uint8>(0x66)));
        item.SetToggleState(!item.GetToggleState());
        item.SetToggleState(!item.GetToggleState());
        item.setEnabled(available || selected);
        if (!selected)
            item.SetBackgroundColour(IsSet(fill) ? fill : juce::Colour(0u));
        break;
    }
    case kHideNotMatching:
        item.setVisible(available && index < mShownCount);
        item.SetToggleState(selected && available);
        break;
    }
    if (mData.mNotMatching != kShowNotMatching)
    {
        if (mShowSelectedOnly && !item.GetToggleState())
            item.setVisible(false);
        else if (mData.mNotMatching == kObscureNotMatching)
            item.setVisible(index < mShownCount);
    }
    item.GetDrawable().SetTextDisplayed(!mData.mElementResize);
    RefreshElementAndTitle(item, name, selected, available);
    SetupItem(item, name, selected, available);
    item.repaint();
}

void SimpleFilledComponent::SetupItem(EditableButton& /*item*/, const std::string& /*name*/, bool /*selected*/,
                                      bool /*available*/)
{
}

void SimpleFilledComponent::OnItemToggled(DeclarativeUI::SmartComponent* /*component*/)
{
}

// ---------------------------------------------------------------- clicks and selection

void SimpleFilledComponent::OnClick(DeclarativeUI::SmartComponent* component)
{
    DeclarativeUI::RunGuarded("SimpleFilledComponent click", [&] { onSmartComponentClicked(component); });
}

void SimpleFilledComponent::OnDoubleClick(DeclarativeUI::SmartComponent* component)
{
    DeclarativeUI::RunGuarded("SimpleFilledComponent double click", [&] { OnItemDoubleClicked(component); });
}

void SimpleFilledComponent::OnToggleChanged(DeclarativeUI::SmartComponent* component)
{
    DeclarativeUI::RunGuarded("SimpleFilledComponent toggle", [&] { OnItemToggled(component); });
}

void SimpleFilledComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (LastElement() != nullptr && component == LastElement())
    {
        mGridSignals.EmitVoid("LastAdditionalElementClicked");
        return;
    }
    const bool extending = mAllowExtendingClick && mData.mMultipleSelectionUsingCommand &&
                           juce::ModifierKeys::getCurrentModifiers().isCommandDown();
    auto* button = dynamic_cast<Button*>(component);
    if (button == nullptr)
        return;
    std::string name;
    if (component->GetName().find(GetName() + " title ") != std::string::npos)
        name = button->GetText();
    else if (auto* item = dynamic_cast<EditableButton*>(component))
        name = item->GetFullText();
    else
        return;
    NotifyItemSelected(button->GetToggleState(), name, extending, true);
    mGridSignals.EmitVoid("ElementClicked");
    mGridSignals.EmitText("ElementClickedString", name);
}

void SimpleFilledComponent::OnItemDoubleClicked(DeclarativeUI::SmartComponent* /*component*/)
{
    const auto listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners)
        listener->OnDoubleClick(this);
}

void SimpleFilledComponent::NotifyItemSelected(bool selected, const std::string& name, bool /*extending*/, bool notify)
{
    if (name.empty() || name == GetAddItemName())
        return;
    if (mKeepHistory)
    {
        const auto found = std::find_if(mSelectionHistory.begin(), mSelectionHistory.end(),
                                        [&](const auto& entry) { return entry.first == name; });
        if (found != mSelectionHistory.end())
            found->second = selected;
        else
            mSelectionHistory.emplace_back(name, selected);
    }
    if (notify)
        mGridSignals.EmitAddOrRemoveNames(name, selected);
    mGridSignals.EmitSelectedNames();
}

void SimpleFilledComponent::NotifyItemsSelected(const std::vector<std::string>& names, bool extending, bool notify)
{
    for (const std::string& name : names)
        NotifyItemSelected(true, name, extending, notify);
}

void SimpleFilledComponent::ForEachItemWithText(const std::vector<std::string>& names, bool notify)
{
    for (const auto& item : mItems)
    {
        const bool on = std::find(names.begin(), names.end(), item->GetFullText()) != names.end();
        item->SetToggleState(on);
        item->repaint();
        if (notify)
            mGridSignals.EmitSelectedNames();
    }
}

void SimpleFilledComponent::SelectValues(const std::vector<std::string>& names)
{
    ForEachItemWithText(names, false);
}

void SimpleFilledComponent::SetValueSelected(const std::string& name, bool selected)
{
    for (const auto& item : mItems)
        if (item->GetFullText() == name && item->GetToggleState() != selected)
        {
            item->SetToggleState(selected);
            item->repaint();
        }
}

void SimpleFilledComponent::ClearItemSelection(bool /*refilter*/)
{
    ForEachItemWithText({}, false);
    for (std::size_t i = 0; i < mShownCount && i < mItems.size(); ++i)
        RefreshItem(i);
}

void SimpleFilledComponent::AddItem(const std::string& name)
{
    std::vector<std::string> names;
    for (const auto& item : ShownItems())
    {
        names.push_back(item->GetFullText());
        if (names.back() == name)
            item->SetToggleState(true);
    }
    const std::string add = GetAddItemName();
    if (names.empty())
        names.push_back(add);
    else if (names.back() == add)
    {
    }
    else if (names.size() == 1)
        names.push_back(add);
    else if (std::find(names.begin(), names.end() - 1, name) != names.end() - 1)
        names.back() = add;
    else
        names.push_back(add);
    SetItems(names, false, true);
    mGridSignals.EmitAddOrRemoveNames(name, true);
}

void SimpleFilledComponent::UpdateTitleColour()
{
    juce::Colour colour;
    if (GetSelectedItems().empty())
        colour = IsSet(mData.mTitleTextColour) ? mData.mTitleTextColour : GetGridTextColour();
    else
        colour = IsSet(mData.mTitleTextSelectedColour) ? mData.mTitleTextSelectedColour : mData.mTextColourActive;
    if (mGridSignals.IsRegistered("UpdateListenersColor"))
        mGridSignals.EmitText("UpdateListenersColor", colour.toDisplayString(true).toUpperCase().toStdString());
}

void SimpleFilledComponent::SetTextColorActive(const std::string& text)
{
    const juce::Colour colour = Button::ParseSlotColour(text);
    mData.mTextColourActive = colour;
    mData.mTitleTextSelectedColour = colour;
    // Re-applying the state colours flips the items twice: not a user's toggle.
    const ScopedFlag refreshing(mRefreshing);
    for (const auto& item : mItems)
    {
        const ButtonToggleAttributes toggle = ItemToggleAttributes(colour);
        item->SetToggleAttributes(toggle);
        item->SetToggleState(!item->GetToggleState());
        item->SetToggleState(!item->GetToggleState());
    }
    UpdateTitleColour();
    repaint();
}

// ---------------------------------------------------------------- signals and slots

bool SimpleFilledComponent::RegisterSignalImpl(const std::string& name)
{
    return mGridSignals.Register(name, *this) || SmartComponent::RegisterSignalImpl(name);
}

bool SimpleFilledComponent::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    // Every handler runs inside the connector's signal: nothing it throws may
    // reach the toolkit's loop.
    const auto text = [&](auto handler) {
        RegisterSlot(name, e_void_string,
                     SlotFunction<void(const std::string&)>([this, handler, slot = name](const std::string& value) {
                         RunGuarded(("SimpleFilledComponent slot " + slot).c_str(), [&] { handler(this, value); });
                     }));
    };
    const auto none = [&](auto handler) {
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this, handler, slot = name] {
                         RunGuarded(("SimpleFilledComponent slot " + slot).c_str(), [&] { handler(this); });
                     }));
    };
    const auto integer = [&](auto handler) {
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this, handler, slot = name](int value) {
                         RunGuarded(("SimpleFilledComponent slot " + slot).c_str(), [&] { handler(this, value); });
                     }));
    };
    if (name == "FillWithNames")
        text([](SimpleFilledComponent* grid, const std::string& value) {
            const std::vector<std::string> names = SplitNames(value);
            grid->SetItems(names, false, true);
            grid->ForEachItemWithText(names, false);
        });
    else if (name == "SelectedNames")
        text([](SimpleFilledComponent* grid, const std::string& value) {
            grid->ForEachItemWithText(SplitNames(value), false);
        });
    else if (name == "ClearSelection")
        none([](SimpleFilledComponent* grid) { grid->ClearItemSelection(false); });
    else if (name == "ClearSelectionAndRefilter")
        none([](SimpleFilledComponent* grid) { grid->ClearItemSelection(true); });
    else if (name == "SetTextColorActive")
        text([](SimpleFilledComponent* grid, const std::string& value) { grid->SetTextColorActive(value); });
    else if (name == "ScrollPrevious")
        none([](SimpleFilledComponent* grid) { grid->ScrollPrevious(true); });
    else if (name == "ScrollNext")
        none([](SimpleFilledComponent* grid) { grid->ScrollNext(); });
    else if (name == "ShowAll")
        integer([](SimpleFilledComponent* grid, int value) { grid->ShowAll(value); });
    else if (name == "FocusFirstButton")
        integer([](SimpleFilledComponent* grid, int) { grid->FocusFirstOrLastItem(true); });
    else if (name == "GrabKeyboardFocus")
        integer([](SimpleFilledComponent* grid, int) { grid->grabKeyboardFocus(); });
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

// ---------------------------------------------------------------- building

void SimpleFilledComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    DeclarativeUI::SmartComponent* popup = DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", GetName(), "");
    mMessagePopup = dynamic_cast<IMessagePopup*>(popup);
    const auto input = shared.mComponents.find("TextInputPopup");
    mTextInputPopup = input != shared.mComponents.end() ? input->second : nullptr;
    if (mFirstShownIndex != -1 && !mShowAll)
        ScrollPrevious(false);
    MarkInitialised(getWidth());
    mEnclosingZoomable = findParentComponentOfClass<ZoomableComponent>();
}

void SimpleFilledComponent::MarkInitialised(int referenceWidth)
{
    mReferenceWidth = referenceWidth;
    mFollowRenderScale = true;
}
} // namespace Quilvane::JuceQuilvaneLib
