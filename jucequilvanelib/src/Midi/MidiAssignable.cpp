#include "Midi/MidiAssignable.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/SmartComponent.h"

#include "CException.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
MidiAssignable::~MidiAssignable()
{
    Release();
}

void MidiAssignable::Init(DeclarativeUI::IMidiAssignmentLayout* manager, DeclarativeUI::SmartComponent* owner,
                          DeclarativeUI::IParameterController* controller)
{
    if (owner == nullptr)
        throw CException("Cannot have a parent null", "Init", 25);
    if (mManager != manager)
        Release();
    mManager = manager;
    mComponent = owner;
    if (controller != nullptr)
        Attach(controller);
    if (mManager != nullptr && !mRegistered)
    {
        mManager->AddLearnRecord(*this);
        mRegistered = true;
    }
}

void MidiAssignable::Release()
{
    if (mRegistered && mManager != nullptr)
        mManager->RemoveLearnRecord(*this);
    mRegistered = false;
    mManager = nullptr;
}

void MidiAssignable::Attach(DeclarativeUI::IParameterController* controller)
{
    mIsMidiAssignable = controller != nullptr && mComponent != nullptr && controller->IsMidiAssignable();
    mParamId = controller != nullptr ? static_cast<int>(controller->GetParamId()) : -1;
    if (mManager != nullptr && controller != nullptr)
    {
        // The first controller assignment that is not one of the parameter's
        // non-exclusive ones is shown; when all are, the shown one stays.
        const std::vector<std::pair<int, int>> all = mManager->ControllersOfParam(mParamId, false);
        if (all.empty())
        {
            mAssignedController = -1;
            mAssignedChannel = -1;
        }
        else
        {
            const std::vector<std::pair<int, int>> shared = mManager->ControllersOfParam(mParamId, true);
            const auto shown = std::find_if(all.begin(), all.end(), [&](const std::pair<int, int>& pair) {
                return std::find(shared.begin(), shared.end(), pair) == shared.end();
            });
            if (shown != all.end())
            {
                mAssignedController = shown->first;
                mAssignedChannel = shown->second;
            }
        }
    }
    if (mIsMidiAssignable)
        RepaintOwner();
    mIsMappingSource = controller != nullptr && controller->IsMappingSource();
    mIsMappingDestination = controller != nullptr && controller->IsMappingDestination();
    mIsTransferAssignable = controller != nullptr && controller->IsTransferAssignable();
    mIsCurrentMapTarget = false;
    mIsSelectedForMidiAssignment = false;
    if (mOnChange)
        mOnChange();
}

void MidiAssignable::RepaintOwner() const
{
    if (mOnChange)
        mOnChange();
    if (mComponent != nullptr)
        mComponent->repaint();
}

void MidiAssignable::StoreIf(bool allowed, bool& field, bool value)
{
    if (!allowed)
        return;
    field = value;
    RepaintOwner();
}

void MidiAssignable::SetMidiLearnModeOn(bool on)
{
    StoreIf(mIsMidiAssignable, mMidiLearnModeOn, on);
}

void MidiAssignable::SetSelectedForMidiAssignment(bool selected)
{
    mIsSelectedForMidiAssignment = selected;
    RepaintOwner();
}

void MidiAssignable::SetAssignedController(int controller, int channel)
{
    if (!mIsMidiAssignable)
        return;
    mAssignedController = controller;
    mAssignedChannel = channel;
    RepaintOwner();
}

void MidiAssignable::SetMapAssignModeOn(bool on)
{
    StoreIf(mIsMappingSource || mIsMappingDestination, mMapAssignModeOn, on);
}

void MidiAssignable::SetMapAssignModeOnForDestination(bool on)
{
    StoreIf(mIsMappingDestination, mMapAssignModeOnForDestination, on);
}

void MidiAssignable::SetCurrentMapTarget(bool on)
{
    StoreIf(mIsMappingDestination, mIsCurrentMapTarget, on);
}

void MidiAssignable::SetMappedToCurrentSource(bool on)
{
    StoreIf(mIsMappingDestination, mIsMappedToCurrentSource, on);
}

void MidiAssignable::SetTransferAssignModeOn(bool on)
{
    StoreIf(mIsTransferAssignable, mTransferAssignModeOn, on);
}

void MidiAssignable::SetCurrentTransferTarget(bool on)
{
    StoreIf(mIsTransferAssignable, mIsCurrentTransferTarget, on);
}

bool MidiAssignable::HasLearnState() const
{
    return mMidiLearnModeOn || mMapAssignModeOn || mMapAssignModeOnForDestination || mTransferAssignModeOn;
}

bool MidiAssignable::IsAssignModeActive() const
{
    return (mIsMidiAssignable && mMidiLearnModeOn) ||
           (mIsMappingDestination && (mMapAssignModeOn || mMapAssignModeOnForDestination)) ||
           (mIsTransferAssignable && mTransferAssignModeOn);
}

bool MidiAssignable::OwnerCountsAsEnabled() const
{
    if (mComponent == nullptr)
        return false;
    if (mReactWhenDisabled != nullptr && *mReactWhenDisabled)
        return true;
    for (const juce::Component* component = mComponent; component != nullptr;
         component = component->getParentComponent())
        if (!component->isEnabled())
            return false;
    return true;
}

juce::Colour MidiAssignable::GetLearnOverlayColour() const
{
    juce::Colour tint(kNoTint);
    if (mComponent == nullptr || !OwnerCountsAsEnabled() || !HasLearnState())
        return tint;
    const juce::Colour assigned(kAssignedTint);
    const juce::Colour unassigned(kUnassignedTint);
    if (mIsMappingDestination && (mMapAssignModeOn || mMapAssignModeOnForDestination))
        tint = mIsMappedToCurrentSource || mIsCurrentMapTarget ? assigned : unassigned;
    if (mMidiLearnModeOn && mIsMidiAssignable)
        tint = mAssignedController == -1 ? unassigned : assigned;
    if (mIsTransferAssignable && mTransferAssignModeOn)
        return mIsCurrentTransferTarget ? assigned : unassigned;
    return tint;
}

bool MidiAssignable::PaintLearnOverlay(juce::Graphics& g) const
{
    if (mManager == nullptr || mComponent == nullptr || !OwnerCountsAsEnabled() || !HasLearnState())
        return false;
    if (IsLearnHighlighted())
    {
        g.setColour(juce::Colour(kOutlineColour));
        g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(mComponent->getWidth()) - 2.0f,
                               static_cast<float>(mComponent->getHeight()) - 2.0f, 1.0f, 2.0f);
    }
    g.setColour(GetLearnOverlayColour());
    return true;
}

bool MidiAssignable::TintImage(juce::Graphics& g, const juce::Image& image, int width, int height)
{
    if (!image.isValid())
        return false;
    bool opaque = false;
    for (int x = 0; x < image.getWidth() && !opaque; ++x)
        for (int y = 0; y < image.getHeight() && !opaque; ++y)
            opaque = image.getPixelAt(x, y).getAlpha() != 0;
    if (!opaque)
        return false;
    g.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight(), true);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
