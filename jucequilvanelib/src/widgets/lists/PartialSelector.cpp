#include "widgets/lists/PartialSelector.h"

#include "Utils/AttributesMap.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/ADrawable.h"
#include "widgets/buttons/Button.h"
#include "widgets/common/DrawnSmartComponent.h"
#include "widgets/lists/WidgetDrawable.h"

#include "CException.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

bool NamesAttribute(const DeclarativeUI::AttributesMap& map, const char* name)
{
    try
    {
        map.FindAttribute(name);
        return true;
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
}
} // namespace

PartialSelector::PartialSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<unsigned>& paramIds, bool imageMode, bool usesAlphas,
                                 unsigned partialCount)
    : SCList(name, true), IViewControlled(generator, paramIds, this, 0), mPartialCount(partialCount),
      mMuteBase(partialCount + 1), mSoloBase(2 * partialCount + 1), mImageMode(imageMode), mUsesAlphas(usesAlphas)
{
    setWantsKeyboardFocus(false);
    RegisterSignal("PartialSelect_ItemStatus", DeclarativeUI::e_void_int_int, &mItemStatus);
    RegisterSignal("PartialSelect_LastActiveSignal", DeclarativeUI::e_void_int, &mLastActiveSignal);
    RegisterSlot("PartialSelect_LastActive", DeclarativeUI::e_void_string_int,
                 DeclarativeUI::SlotFunction<void(const std::string&, int)>(
                     [this](const std::string&, int item) { Select(item); }));
    RegisterSlot("PartialSelect_UpdateItemStatus", DeclarativeUI::e_void_int_int,
                 DeclarativeUI::SlotFunction<void(int, int)>([this](int item, int) { UpdateItem(item); }));
    RegisterSlot("PartialSelect_SendAllStatus", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] {
                     for (unsigned i = 0; i < mPartialCount; ++i)
                         UpdateItem(static_cast<int>(i));
                 }));
    RegisterSlot("PartialSelect_Blink", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int item) { Blink(item, 800, 200); }));
    RegisterSlot("PartialSelect_BlinkActive", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { Blink(CurrentStep() - 1, 900, 300); }));
}

PartialSelector::~PartialSelector()
{
    mFlasher.reset();
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent> PartialSelector::Create(const Node* element, const std::string& name,
                                                                       DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto text = [&](const char* key) { return XMLUtils::GetStringAttributeRaw(element, key, "", style); };
    const auto has = [&](const char* key) {
        return XMLUtils::FindAttributeWithFallback(key, element, style) != nullptr;
    };
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(id < 0 ? DeclarativeUI::IViewControlled::kInvalidParamId : static_cast<unsigned>(id));
    if (ids.empty() && declared.mMainParamId >= 0)
        ids.push_back(static_cast<unsigned>(declared.mMainParamId));
    const bool imageMode = has("partial-img-path");
    const int count = has("nb-partial") ? std::atoi(text("nb-partial").c_str()) : 12;
    const bool usesAlphas = has("uses-alphas") && ParseStrictBool(text("uses-alphas"), "uses-alphas");
    auto selector = std::make_unique<PartialSelector>(name, shared.mParamGenerator, ids, imageMode, usesAlphas,
                                                      static_cast<unsigned>(std::max(0, count)));
    if (has("flash-partial"))
        selector->mFlashPartial = ParseStrictBool(text("flash-partial"), "flash-partial");
    if (has("allow-empty-selection"))
        selector->mAllowEmptySelection = ParseStrictBool(text("allow-empty-selection"), "allow-empty-selection");
    if (has("allow-multiple-selection"))
        selector->mAllowMultipleSelection =
            ParseStrictBool(text("allow-multiple-selection"), "allow-multiple-selection");
    if (has("multi-select-order"))
        selector->mMultiSelectOrder = ParseStrictBool(text("multi-select-order"), "multi-select-order");
    if (imageMode)
    {
        selector->mImagePath = XMLUtils::GetExpandedAttribute(element, "partial-img-path", shared, {}, style);
        if (!has("partial-default-img"))
            QUILVANE_THROW("Partial Editor - Missing default image suffix");
        selector->mDefaultSuffix = text("partial-default-img");
        const auto suffix = [&](const char* key) { return has(key) ? text(key) : selector->mDefaultSuffix; };
        selector->mSelectedSuffix = suffix("partial-selected-img");
        selector->mDisabledSuffix = suffix("partial-disabled-img");
        selector->mActiveSuffix = suffix("partial-active-img");
    }
    else
    {
        const auto colour = [&](const char* key) {
            const auto* attribute = XMLUtils::FindAttributeWithFallback(key, element, style);
            return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, shared) : juce::Colour(0u);
        };
        selector->mDefaultColour = colour("partial-default-color");
        selector->mHoverColour = colour("partial-hover-color");
        selector->mSelectedColour = colour("partial-selected-color");
        selector->mActiveColour = colour("partial-active-color");
    }
    return selector;
}

float PartialSelector::ValueAt(std::size_t index) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(index);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

int PartialSelector::CurrentStep() const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

void PartialSelector::UpdateAfterChildrenLoading()
{
    SCList::UpdateAfterChildrenLoading();
    if (mUsesAlphas)
        for (const Item& item : mItems)
        {
            ADrawable* drawable = DrawableOf(item.mComponent);
            mShapeColours.push_back(drawable != nullptr ? drawable->GetForeground().GetColour() : juce::Colour(0u));
            mBackgroundColours.push_back(drawable != nullptr ? drawable->GetBackground().GetColour()
                                                             : juce::Colour(0u));
            if (drawable != nullptr)
                drawable->GetForeground().SetColour(juce::Colour(0x00FFFFFFu));
        }
    if (!mFlashPartial)
        return;
    DeclarativeUI::IComponentFlasher::Options options;
    options.mFadeInTicks = 2;
    options.mHoldTicks = 0;
    options.mFadeOutTicks = 4;
    options.mTicksPerSecond = 20;
    options.mBlink = true;
    mFlasher = DeclarativeUI::IComponentFlasher::Make("flash-box-opt-" + SmartComponent::GetName(), options);
    // The item's "bg-color": by its attribute map when the map names it,
    // else the background of its drawable.
    for (const Item& item : mItems)
    {
        if (item.mComponent == nullptr)
            continue;
        ADrawable* drawable = DrawableOf(item.mComponent);
        if (NamesAttribute(item.mComponent->GetAttributesMap(), "bg-color") || drawable == nullptr)
            mFlasher->AddComponent(item.mComponent, "bg-color", DeclarativeUI::IComponentFlasher::kUnsetColour);
        else
            mFlasher->AddColour(
                item.mComponent, [drawable] { return drawable->GetBackground().GetColour().getARGB(); },
                [drawable](std::uint32_t argb) { drawable->SetBackgroundColour(juce::Colour(argb)); },
                DeclarativeUI::IComponentFlasher::kUnsetColour);
    }
}

void PartialSelector::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SCList::InitAfterAllGUILoaded(shared);
    const int step = CurrentStep();
    SetLastActive(step - 1, true);
    Select(step - 1);
    for (std::size_t i = 0; i < mItems.size(); ++i)
        UpdateItem(static_cast<int>(i));
}

void PartialSelector::Select(int item)
{
    if (item >= static_cast<int>(mPartialCount))
        return;
    mLastActiveSignal(item);
    DeclarativeUI::IParameterController* current = GetParamController(0);
    if (current != nullptr)
    {
        const int steps = current->GetNbDiscreteValues();
        current->SetNormalizedValue(steps <= 1 ? 0.0f : static_cast<float>(item + 1) / static_cast<float>(steps - 1));
    }
    for (unsigned c = 0; c < mPartialCount; ++c)
        if (DeclarativeUI::IParameterController* flag = GetParamController(c + 1))
        {
            const bool selected = std::find(mHistory.begin(), mHistory.end(), static_cast<int>(c)) != mHistory.end();
            flag->SetNormalizedValue(selected ? 1.0f : 0.0f);
        }
}

void PartialSelector::SetItemImage(int item, const std::string& suffix)
{
    mItems[static_cast<std::size_t>(item)].mComponent->GetImages().SetImageAttribute(
        "bg-image", mImagePath + "/" + std::to_string(item + 1) + suffix + ".png");
}

void PartialSelector::UpdateItem(int item)
{
    if (item < 0 || static_cast<std::size_t>(item) >= mItems.size() ||
        mItems[static_cast<std::size_t>(item)].mComponent == nullptr)
        return;
    const auto i = static_cast<unsigned>(item);
    DeclarativeUI::SmartComponent* component = mItems[i].mComponent;
    ADrawable* drawable = DrawableOf(component);
    const int step = CurrentStep();
    const float selected = ValueAt(i + 1);
    const float solo = mSoloBase + i < GetParamCount() ? ValueAt(mSoloBase + i) : 0.0f;
    const float mute = mMuteBase + i < GetParamCount() ? ValueAt(mMuteBase + i) : 0.0f;
    if (mUsesAlphas && step != item + 1 && drawable != nullptr)
        drawable->GetForeground().SetColour(juce::Colour(0x00FFFFFFu));
    juce::Colour colour = mDefaultColour;
    std::string suffix = mDefaultSuffix;
    int status = kNormal;
    const bool audible = solo != 0.0f || (!mAnySolo && mute == 0.0f);
    if (step == item + 1)
    {
        status = kCurrent;
        if (!mUsesAlphas)
        {
            colour = mActiveColour;
            suffix = mActiveSuffix;
        }
        else if (drawable != nullptr && i < mShapeColours.size())
        {
            drawable->GetForeground().SetColour(mShapeColours[i]);
        }
    }
    else if (selected != 0.0f)
    {
        status = kInSelection;
        colour = mUsesAlphas && i < mBackgroundColours.size() ? mBackgroundColours[i] : mSelectedColour;
        suffix = mSelectedSuffix;
    }
    else if (audible && component->isMouseOver(false))
    {
        status = kHovered;
        colour = mHoverColour;
    }
    else if (!audible)
    {
        suffix = mDisabledSuffix;
    }
    mItemStatus(item, status);
    if (mImageMode)
        SetItemImage(item, suffix);
    else if (drawable != nullptr && drawable->GetBackground().GetColour() != colour)
        drawable->SetBackgroundColour(colour);
    component->repaint();
}

void PartialSelector::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= GetParamCount())
        return;
    const auto at = static_cast<unsigned>(index);
    if (at == 0)
    {
        UpdateItem(CurrentStep() - 1);
    }
    else if (at <= mPartialCount)
    {
        UpdateItem(static_cast<int>(at) - 1);
    }
    else
    {
        mAnySolo = false;
        for (unsigned c = 0; c < mPartialCount && mSoloBase + c < GetParamCount(); ++c)
            mAnySolo = mAnySolo || ValueAt(mSoloBase + c) == 1.0f;
        for (unsigned c = 0; c < mPartialCount; ++c)
            UpdateItem(static_cast<int>(c));
    }
    repaint();
}

void PartialSelector::OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].mComponent == component && static_cast<int>(i) != mCurrentIndex)
            UpdateItem(static_cast<int>(i));
}

void PartialSelector::OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    OnMouseEnter(component, event);
}

void PartialSelector::Blink(int item, int durationMs, int periodMs)
{
    // Only the twelve blink slots blink; other indexes are ignored.
    if (item < 0 || static_cast<std::size_t>(item) >= kBlinkSlots)
        return;
    mBlink[static_cast<std::size_t>(item)] = durationMs;
    if (!isTimerRunning())
        startTimer(periodMs);
}

void PartialSelector::timerCallback()
{
    const int period = std::max(1, getTimerInterval());
    bool blinking = false;
    for (std::size_t i = 0; i < kBlinkSlots; ++i)
    {
        const int item = static_cast<int>(i);
        if (mBlink[i] < 1)
        {
            UpdateItem(item);
            continue;
        }
        blinking = true;
        if (mFlasher != nullptr && i < mItems.size() && mItems[i].mComponent != nullptr)
            mFlasher->Flash(mItems[i].mComponent);
        if (mImageMode && i < mItems.size() && mItems[i].mComponent != nullptr)
        {
            SetItemImage(item, mBlink[i] % (2 * period) != 0 ? mActiveSuffix : mDisabledSuffix);
            mItems[i].mComponent->repaint();
        }
        mBlink[i] -= period;
    }
    if (!blinking)
        stopTimer();
}

void RegisterPartialSelector(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("partialselector", {DeclarativeUI::WidgetRegistry::Adapt(&PartialSelector::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
