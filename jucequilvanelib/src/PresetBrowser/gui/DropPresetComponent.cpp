#include "PresetBrowser/gui/DropPresetComponent.h"

#include "DeclarativeUI/SmartComponentMouseGroup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "PresetBrowser/gui/PresetsResultListDragSource.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CLog.h"

#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kFadeSteps = 10;
constexpr int kFirstFrameMs = 10;
constexpr int kFrameMs = 100;

IPresetDragSource* DragSourceOf(const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
}

/** Calls `visit` for every drop hover group among the component's ancestors, nearest first. */
template <class Visit>
void ForEachDropGroup(juce::Component& component, Visit&& visit)
{
    for (juce::Component* parent = component.getParentComponent(); parent != nullptr;
         parent = parent->getParentComponent())
        if (auto* group = dynamic_cast<DeclarativeUI::DropComponentMouseGroup*>(parent))
            visit(*group);
}
} // namespace

DropPresetComponent::DropPresetComponent(const std::string& name) : DrawnSmartComponent(name)
{
    using namespace DeclarativeUI;
    RegisterSignal("SlotToLoad", e_void_string_int, &mSlotToLoad);
    RegisterSignal("DragEnteredOnDragOnly", e_void_int, &mDragEnteredOnDragOnly);
    RegisterSignal("DragEnter", e_void_void, &mDragEnter);
    RegisterSignal("DragExit", e_void_void, &mDragExit);
    RegisterSignal("DragIsOver", e_void_int, &mDragIsOver);
    RegisterSlot("StartDraggingPreset", e_void_void, SlotFunction<void()>([this] { StartDraggingPreset(); }));
    RegisterSlot("DisableDropPreset", e_void_int,
                 SlotFunction<void(int)>([this](int value) { DisableDropPreset(value); }));
}

DropPresetComponent::~DropPresetComponent()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent> DropPresetComponent::Create(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::SShared& shared)
{
    namespace xml = ::XMLUtils;
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    std::int32_t slot = 0;
    if (xml::FindAttributeWithFallback("slot", element, style) != nullptr)
        slot = std::stoi(xml::GetExpandedAttribute(element, "slot", shared, "0", style), nullptr, 10);
    auto target = std::make_unique<DropPresetComponent>(name);
    target->mSlot = slot;
    target->mDragOnly = element->first_attribute("drag_only") != nullptr;
    if (xml::FindAttributeWithFallback("fg_drag_color", element, style) != nullptr)
        target->mDragColour =
            AColour::ParseColour(shared, xml::GetExpandedAttribute(element, "fg_drag_color", shared, "", style));
    return target;
}

void DropPresetComponent::UpdateAfterChildrenLoading()
{
    if (mDragOnly)
        return;
    mRestColour = ADrawable::GetForeground().GetColour();
    mHighlightColour = mRestColour;
}

void DropPresetComponent::SetHighlightColour(juce::Colour colour)
{
    mHighlightColour = colour;
    repaint();
}

void DropPresetComponent::PaintHighlight(juce::Graphics& g)
{
    DrawnSmartComponent::PaintHighlight(g);
    if (mDropEnabled && mHighlightColour.getARGB() != kNoColour)
        ADrawable::FillShapeWithColour(g, mHighlightColour);
}

bool DropPresetComponent::isInterestedInDragSource(const SourceDetails& details)
{
    IPresetDragSource* source = DragSourceOf(details);
    if (source == nullptr)
        return false;
    if (mDragOnly)
        return true;
    const std::size_t count = source->mUsePrefilled
                                  ? source->mPrefilledPresets.size()
                                  : static_cast<std::size_t>(std::max(0, source->GetNumDraggedPresets()));
    return count == 1;
}

void DropPresetComponent::itemDragEnter(const SourceDetails& details)
{
    if (!mDropEnabled || !isInterestedInDragSource(details))
        return;
    stopTimer();
    mDragEnter();
    mDragIsOver(1);
    if (mDragOnly)
        mDragEnteredOnDragOnly(1);
    else
        SetHighlightColour(mDragColour);
    ForEachDropGroup(*this, [](DeclarativeUI::DropComponentMouseGroup& group) {
        if (!group.IsDragEntered())
            group.SetDragEntered(true);
    });
}

void DropPresetComponent::itemDragExit(const SourceDetails& details)
{
    if (!mDropEnabled || !isInterestedInDragSource(details))
        return;
    stopTimer();
    mDragExit();
    mDragIsOver(0);
    if (!mDragOnly)
        SetHighlightColour(mRestColour);
    // Only an exit reported at (0, 0) leaves the hover groups around; any other keeps them entered.
    ForEachDropGroup(*this, [&details](DeclarativeUI::DropComponentMouseGroup& group) {
        if (group.IsDragEntered() && details.localPosition == juce::Point<int>())
            group.SetDragEntered(false);
    });
}

void DropPresetComponent::itemDropped(const SourceDetails& details)
{
    if (!mDropEnabled || mDragOnly || !isInterestedInDragSource(details))
        return;
    stopTimer();
    SetHighlightColour(mRestColour);
    const std::string path = DragSourceOf(details)->GetFirstDraggedPresetPath();
    CLog::LogParts("gui", CLog::kNotice, "drop on slot ", mSlot, " preset ", path);
    if (!path.empty())
        mSlotToLoad(path, mSlot);
}

void DropPresetComponent::StartDraggingPreset()
{
    if (!mDropEnabled || mDragOnly)
        return;
    mFadeStep = kFadeSteps;
    startTimer(kFirstFrameMs);
}

void DropPresetComponent::DisableDropPreset(std::int32_t value)
{
    mDropEnabled = value <= 0;
    repaint();
}

void DropPresetComponent::timerCallback()
{
    stopTimer();
    if (!mDropEnabled || mDragOnly || mFadeStep > static_cast<std::uint32_t>(kFadeSteps))
        return;
    const double fraction = static_cast<double>(mFadeStep) * mDragColour.getAlpha() / 2550.0;
    const auto alpha = fraction <= 0.0   ? std::uint8_t{0}
                       : fraction >= 1.0 ? std::uint8_t{255}
                                         : static_cast<std::uint8_t>(std::lround(fraction * 255.0));
    SetHighlightColour(mDragColour.withAlpha(alpha));
    --mFadeStep; // from 0 it wraps past the last step, which ends the animation
    startTimer(kFrameMs);
}
} // namespace Quilvane::JuceQuilvaneLib
