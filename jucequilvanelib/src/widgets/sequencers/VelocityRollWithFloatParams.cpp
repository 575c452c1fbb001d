#include "widgets/sequencers/VelocityRollWithFloatParams.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AttributesMap.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/sliders/common/ISlider.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kVelocityRollIntMax = std::numeric_limits<int>::max();
// The roll always spans every MIDI note.
constexpr std::uint32_t kVelocityRollRows = 128;

void SetSliderAttribute(ISlider& slider, const char* attribute, const DeclarativeUI::AttributeValue& value)
{
    slider.GetAttributesMap().FindAttribute(attribute).mSetter(slider, value);
}

/** A copy of the event as if it happened on `slider` at `at`, pressed at `down`. */
juce::MouseEvent EventOn(ISlider& slider, const juce::MouseEvent& e, juce::Point<float> at, juce::Point<float> down)
{
    return juce::MouseEvent(e.source, at.roundToInt().toFloat(), e.mods, e.pressure, e.orientation, e.rotation, e.tiltX,
                            e.tiltY, &slider, &slider, e.eventTime, down.roundToInt().toFloat(), e.mouseDownTime,
                            e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown());
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> VelocityRollWithFloatParams::Create(const rapidxml::xml_node<>* element,
                                                                                   const std::string& name,
                                                                                   DeclarativeUI::SShared& shared)
{
    const PianoRollWithFloatParams::ElementSettings read =
        PianoRollWithFloatParams::ReadElementSettings(element, name, shared);
    auto roll = std::make_unique<VelocityRollWithFloatParams>(
        name, shared.mParamGenerator, read.declared, PianoRollWithFloatParams::ExpectedNames(read.steps, read.slots),
        kVelocityRollRows, read.Steps(), read.Slots(), read.options,
        PianoRollWithFloatParams::Positions(read.Steps(), read.Slots()));
    roll->SetAttributes(element, shared);
    return roll;
}

VelocityRollWithFloatParams::VelocityRollWithFloatParams(const std::string& name,
                                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                                         const DeclarativeUI::ParametersAttributes& declared,
                                                         const std::vector<std::string>& expectedNames,
                                                         std::uint32_t rows, std::uint32_t steps, std::uint32_t slots,
                                                         SOptions options, ParamsIdx positions)
    : PianoRoll(name, generator, declared, expectedNames, rows, steps, options, ForSubclass{}),
      DeclarativeUI::ISmartComponentListener(name), mParamsIdx(positions), mSlots(slots)
{
    for (std::size_t position = 0; position < 9; ++position)
        if (position >= GetParamCount() || GetRoleParamId(position) == DeclarativeUI::kNoParamId)
            QUILVANE_THROW("Velocity Roll : unable to find mandatory parameter : IsRunning, "
                           "PositionPointerCurrentStep, PositionPointerInStep, Pitch_Sx, Length_Sx, and Velocity_Sx");
    RegisterSlot(
        "SetEditedNote", DeclarativeUI::e_void_int_int,
        DeclarativeUI::SlotFunction<void(int, int)>([this](int step, int slot) { SetEditedNote(step, slot); }));
    ResetFloatRollGrids();
    RegisterSignal("CurentNoteChanged", DeclarativeUI::e_void_int_int, &mNoteChangedSignal);
    mOptions.mMaxStepsPerColumn = static_cast<int>(std::min<std::uint32_t>(slots, kVelocityRollIntMax));
}

VelocityRollWithFloatParams::~VelocityRollWithFloatParams()
{
    for (ISlider* slider : mSliders)
        if (slider != nullptr)
            slider->RemoveListener(this);
    mNoteChangedSignal.disconnect_all_slots();
}

std::optional<float> VelocityRollWithFloatParams::Read(unsigned position) const
{
    return ReadPosition(position);
}

std::optional<int> VelocityRollWithFloatParams::ReadIndex(unsigned position) const
{
    return ReadPositionIndex(position);
}

void VelocityRollWithFloatParams::UpdateAfterChildrenLoading()
{
    const std::size_t count = static_cast<std::size_t>(mSteps) * mSlots;
    mSliders.assign(count, nullptr);
    bool missing = false;
    for (std::uint32_t s = 0; s < mSteps; ++s)
        for (std::uint32_t i = 0; i < mSlots; ++i)
        {
            const std::string name =
                ISmartComponentListener::GetName() + "_Slider_S" + std::to_string(s) + "_I" + std::to_string(i);
            mSliders[static_cast<std::size_t>(s) * mSlots + i] = dynamic_cast<ISlider*>(FindChild(name, true));
            missing = missing || mSliders[static_cast<std::size_t>(s) * mSlots + i] == nullptr;
        }
    if (missing)
        QUILVANE_THROW("Missing sliders");
    // The fader attributes are set at every layout: a slider without them is
    // refused here rather than failing later on the message thread.
    for (ISlider* slider : mSliders)
        for (const char* attribute : {"fader-color", "fader-border-color", "fader-border-thickness"})
            try
            {
                slider->GetAttributesMap().FindAttribute(attribute);
            }
            catch (const std::out_of_range&)
            {
                QUILVANE_THROW(slider->getName().toStdString() + " : attribute " + attribute + " not found.");
            }
    for (ISlider* slider : mSliders)
        slider->AddListener(this);
}

ISlider* VelocityRollWithFloatParams::GetSlider(int step, int slot) const
{
    if (step < 0 || slot < 0 || static_cast<std::uint32_t>(step) >= mSteps ||
        static_cast<std::uint32_t>(slot) >= mSlots || mSliders.empty())
        return nullptr;
    return mSliders[static_cast<std::size_t>(step) * mSlots + static_cast<std::size_t>(slot)];
}

void VelocityRollWithFloatParams::UpdateSlider(std::size_t x)
{
    if (x >= mSliders.size() || mSliders[x] == nullptr)
        return;
    ISlider& slider = *mSliders[x];
    const auto slot = static_cast<unsigned>(x);
    // A slot without its parameters reads as empty: nothing stands in for them.
    const std::optional<int> pitch = ReadIndex(mParamsIdx.firstPitch + slot);
    const std::optional<float> state = Read(mParamsIdx.firstStepState + slot / mSlots);
    if (!pitch || *pitch > 127 || !state || *state == 0.0f || std::isnan(*state))
    {
        slider.setVisible(false);
        return;
    }
    slider.setVisible(true);
    const float velocity = Read(mParamsIdx.firstVelocity + slot).value_or(0.0f);
    SetSliderAttribute(slider, "fader-color", DeclarativeUI::AttributeValue::Colour{GetNoteColour(velocity).getARGB()});
    const auto f = static_cast<float>(ReadIndex(mParamsIdx.firstLength + slot).value_or(0));
    const auto width =
        static_cast<int>(static_cast<float>(getWidth()) * 0.5f * (f + 1.0f) / static_cast<float>(mSteps));
    slider.SetSize(width, slider.getHeight());
}

void VelocityRollWithFloatParams::LayoutChildren()
{
    PianoRoll::LayoutChildren();
    for (std::size_t x = 0; x < mSliders.size(); ++x)
        UpdateSlider(x);
}

void VelocityRollWithFloatParams::UpdateViewFromModel(int index)
{
    if (mWriting || index < 0 || static_cast<unsigned>(index) >= mParamsIdx.paramCount)
        return;
    const auto a = static_cast<unsigned>(index);
    if (a <= mParamsIdx.positionPointerInStep)
    {
        PianoRoll::UpdateViewFromModel(index);
        return;
    }
    if (!UpdateOnOffOrTrackLength(a, mParamsIdx.onOff, mParamsIdx.trackLength))
    {
        // A step state refreshes the slider of the step's first slot only.
        const unsigned first = a >= mParamsIdx.firstVelocity ? mParamsIdx.firstVelocity
                               : a >= mParamsIdx.firstLength ? mParamsIdx.firstLength
                                                             : mParamsIdx.firstPitch;
        UpdateSlider(a >= mParamsIdx.firstStepState ? static_cast<std::size_t>(a - mParamsIdx.firstStepState) * mSlots
                                                    : static_cast<std::size_t>(a - first));
    }
    repaint();
}

void VelocityRollWithFloatParams::UpdateModelFromView()
{
    if (mTrackLengths.empty())
        return;
    WriteTrackLengths(mParamsIdx.trackLength);
}

juce::Colour VelocityRollWithFloatParams::GetNoteColour(float param2) const
{
    return SaturatedByVelocity(mOptions.mSteps, param2);
}

int VelocityRollWithFloatParams::FindSlider(const DeclarativeUI::SmartComponent* component) const
{
    const auto found = std::find(mSliders.begin(), mSliders.end(), component);
    return found == mSliders.end() || component == nullptr ? -1 : static_cast<int>(found - mSliders.begin());
}

void VelocityRollWithFloatParams::ClearSliderSelection()
{
    for (const auto& [step, slot] : mSliderSelection)
        if (ISlider* slider = GetSlider(step, slot))
        {
            SetSliderAttribute(*slider, "fader-border-thickness", 0.0f);
            slider->repaint();
        }
    mSliderSelection.clear();
}

void VelocityRollWithFloatParams::SelectSlider(int step, int slot)
{
    ISlider* slider = GetSlider(step, slot);
    if (slider == nullptr)
        return;
    SetSliderAttribute(*slider, "fader-border-color",
                       DeclarativeUI::AttributeValue::Colour{mOptions.mEditedNote.getARGB()});
    SetSliderAttribute(*slider, "fader-border-thickness", 2.0f);
    slider->toFront(false);
    mSliderSelection.emplace_back(step, slot);
}

void VelocityRollWithFloatParams::OnClick(DeclarativeUI::SmartComponent* component)
{
    const int x = FindSlider(component);
    if (x < 0 || mSlots == 0)
        return;
    const int step = x / static_cast<int>(mSlots);
    const int slot = x % static_cast<int>(mSlots);
    if (std::find(mSliderSelection.begin(), mSliderSelection.end(), std::make_pair(step, slot)) !=
        mSliderSelection.end())
        return;
    mNoteChangedSignal(-1, -1);
    mNoteChangedSignal(step, slot);
    ClearSliderSelection();
    SelectSlider(step, slot);
}

void VelocityRollWithFloatParams::SetEditedNote(int step, int slot)
{
    if (step == -1 && slot == -1)
        ClearSliderSelection();
    else if (GetSlider(step, slot) != nullptr)
        SelectSlider(step, slot);
}

void VelocityRollWithFloatParams::OnMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == nullptr || dynamic_cast<ISlider*>(component) == nullptr || mForwarding)
        return;
    mForwarding = true;
    mDragStartPoints.clear();
    for (const auto& [step, slot] : mSliderSelection)
    {
        ISlider* slider = GetSlider(step, slot);
        if (slider == nullptr || slider == component)
            continue;
        const int paramId = slider->GetCurrentParamId();
        const float value = paramId >= 0 ? slider->GetPosition(paramId) : 0.0f;
        const juce::Point<float> centre =
            slider->GetPositionForValue(value, 2.0f, static_cast<float>(slider->GetInitialHeight())).getCentre();
        mDragStartPoints.push_back(centre);
        slider->mouseDown(EventOn(*slider, event, centre, centre));
    }
    mForwarding = false;
}

void VelocityRollWithFloatParams::Forward(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event,
                                          bool up)
{
    if (mForwarding)
        return;
    mForwarding = true;
    const juce::Point<float> d = (event.position - event.mouseDownPosition).roundToInt().toFloat();
    std::size_t k = 0;
    for (const auto& [step, slot] : mSliderSelection)
    {
        ISlider* slider = GetSlider(step, slot);
        if (slider == nullptr || slider == component)
            continue;
        if (k >= mDragStartPoints.size())
            break;
        const juce::Point<float> start = mDragStartPoints[k++];
        const juce::MouseEvent moved = EventOn(*slider, event, start + d, start);
        if (up)
            slider->mouseUp(moved);
        else
            slider->mouseDrag(moved);
    }
    mForwarding = false;
}

void VelocityRollWithFloatParams::OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    Forward(component, event, false);
}

void VelocityRollWithFloatParams::OnMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    Forward(component, event, true);
}

void VelocityRollWithFloatParams::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    for (ISlider*& slider : mSliders)
        if (slider != nullptr && static_cast<DeclarativeUI::SmartComponent*>(slider) == component)
            slider = nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib
