#include "widgets/sequencers/PianoRollWithFloatParams.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kFloatRollIntMax = std::numeric_limits<int>::max();
constexpr float kEmptyPitch = 1.0f;
} // namespace

std::vector<std::string> PianoRollWithFloatParams::ExpectedNames(int steps, int slots)
{
    std::vector<std::string> names = {"IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep"};
    if (steps > 0)
    {
        if (slots > 0)
            for (const char* group : {"Pitch", "Length", "Velocity"})
                for (int s = 0; s < steps; ++s)
                    for (int i = 0; i < slots; ++i)
                        names.push_back(std::string(group) + "_S" + std::to_string(s) + "_I" + std::to_string(i));
        for (int s = 0; s < steps; ++s)
            names.push_back("StepState_S" + std::to_string(s));
    }
    names.emplace_back("TrackLength");
    names.emplace_back("OnOff");
    return names;
}

PianoRollWithFloatParams::ParamsIdx PianoRollWithFloatParams::Positions(unsigned steps, unsigned slots)
{
    const unsigned n = steps * slots;
    ParamsIdx p;
    p.firstLength = n + 3;
    p.firstVelocity = 2 * n + 3;
    p.firstStepState = 3 * n + 3;
    p.trackLength = 3 * n + 3 + steps;
    p.onOff = 3 * n + 4 + steps;
    p.paramCount = 3 * n + 5 + steps;
    return p;
}

PianoRollWithFloatParams::ElementSettings
PianoRollWithFloatParams::ReadElementSettings(const rapidxml::xml_node<>* element, const std::string& name,
                                              DeclarativeUI::SShared& shared)
{
    ElementSettings read;
    read.style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    read.declared = DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", read.style);
    read.steps = XMLUtils::GetIntAttributeMax("steps-count", element, read.style, shared, 64, kFloatRollIntMax);
    read.slots = XMLUtils::GetIntAttributeMax("max-steps-per-column", element, read.style, shared, 6, kFloatRollIntMax);
    read.options = ReadOptions(element, read.style, shared);
    return read;
}

std::unique_ptr<DeclarativeUI::SmartComponent> PianoRollWithFloatParams::Create(const rapidxml::xml_node<>* element,
                                                                                const std::string& name,
                                                                                DeclarativeUI::SShared& shared)
{
    const ElementSettings read = ReadElementSettings(element, name, shared);
    const int rows = XMLUtils::GetIntAttributeMax("rows-count", element, read.style, shared, 128, kFloatRollIntMax);
    auto roll = std::make_unique<PianoRollWithFloatParams>(
        name, shared.mParamGenerator, read.declared, ExpectedNames(read.steps, read.slots),
        static_cast<std::uint32_t>(std::max(rows, 0)), read.Steps(), read.Slots(), read.options,
        Positions(read.Steps(), read.Slots()));
    roll->SetAttributes(element, shared);
    roll->mPitchReset = ReadStrictFlag(element, read.style, shared, "PitchReset", true);
    return roll;
}

PianoRollWithFloatParams::PianoRollWithFloatParams(const std::string& name,
                                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                                   const DeclarativeUI::ParametersAttributes& declared,
                                                   const std::vector<std::string>& expectedNames, std::uint32_t rows,
                                                   std::uint32_t steps, std::uint32_t slots, SOptions options,
                                                   ParamsIdx positions)
    : PianoRoll(name, generator, declared, expectedNames, rows, steps, options, ForSubclass{}), mParamsIdx(positions),
      mSlots(slots), mPitchValueCount(static_cast<int>(rows) + 1), mBottomRow(static_cast<int>(rows) - 1)
{
    for (std::size_t position = 0; position < 9; ++position)
        if (position >= GetParamCount() || GetRoleParamId(position) == DeclarativeUI::kNoParamId)
            QUILVANE_THROW("Piano Roll : unable to find mandatory parameter : IsRunning, PositionPointerCurrentStep, "
                           "PositionPointerInStep, Pitch_S_x_Ix, Length_S_x_Ix, and Velocity_S_x_Ix");
    ResetFloatRollGrids();
    RegisterSignal("CurentNoteChanged", DeclarativeUI::e_void_int_int, &mNoteChangedSignal);
    RegisterSlot(
        "SetEditedNote", DeclarativeUI::e_void_int_int,
        DeclarativeUI::SlotFunction<void(int, int)>([this](int step, int index) { SetEditedNote(step, index); }));
    mOptions.mMaxStepsPerColumn = static_cast<int>(std::min<std::uint32_t>(slots, kFloatRollIntMax));
}

PianoRollWithFloatParams::~PianoRollWithFloatParams()
{
    mNoteChangedSignal.disconnect_all_slots();
}

std::optional<float> PianoRollWithFloatParams::Read(unsigned position) const
{
    return ReadPosition(position);
}

std::optional<int> PianoRollWithFloatParams::ReadIndex(unsigned position) const
{
    return ReadPositionIndex(position);
}

void PianoRollWithFloatParams::Write(unsigned position, float value)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(position);
    if (controller != nullptr && controller->GetNormalizedValue() != value)
        SetParamValue(position, value);
}

void PianoRollWithFloatParams::UpdateStepFromParams(unsigned step)
{
    if (step >= mSteps || mNotes.Empty())
        return;
    const auto s = static_cast<int>(step);
    const float velocity = mSlots > 0 ? Read(mParamsIdx.firstVelocity + step * mSlots).value_or(0.0f) : 0.0f;
    for (int r = 0; r < static_cast<int>(mRows); ++r)
    {
        mNotes.At(r, s) = 0.0f;
        if (mPitchReset)
            mParam1.At(r, s) = 1.0f;
        mParam2.At(r, s) = mOptions.mResetParam2 ? 0.0f : velocity;
    }
    if (!(Read(mParamsIdx.firstStepState + step).value_or(0.0f) > 0.5f) || mSlots == 0)
        return;
    for (unsigned i = 0; i < mSlots; ++i)
    {
        const unsigned slot = step * mSlots + i;
        const std::optional<int> pitch = ReadIndex(mParamsIdx.firstPitch + slot);
        if (!pitch || *pitch < 0 || *pitch > mBottomRow)
            continue;
        const int row = mBottomRow - *pitch;
        const auto f = static_cast<float>(ReadIndex(mParamsIdx.firstLength + slot).value_or(0));
        mNotes.At(row, s) = mOptions.mHalfSteps ? (f + 1.0f) * 0.5f : f + 1.0f;
        mParam1.At(row, s) =
            mPitchValueCount - 1 == 0 ? 0.0f : static_cast<float>(*pitch) / static_cast<float>(mPitchValueCount - 1);
        mParam2.At(row, s) = Read(mParamsIdx.firstVelocity + slot).value_or(0.0f);
    }
}

void PianoRollWithFloatParams::UpdateViewFromModel(int index)
{
    if (mWriting || index < 0 || static_cast<unsigned>(index) >= mParamsIdx.paramCount)
        return;
    const auto a = static_cast<unsigned>(index);
    if (a <= mParamsIdx.positionPointerInStep)
    {
        PianoRoll::UpdateViewFromModel(index);
        return;
    }
    const bool flagOrLength = UpdateOnOffOrTrackLength(a, mParamsIdx.onOff, mParamsIdx.trackLength);
    if (!flagOrLength && a >= mParamsIdx.firstStepState)
        UpdateStepFromParams(a - mParamsIdx.firstStepState);
    else if (!flagOrLength && mSlots > 0)
    {
        const unsigned first = a >= mParamsIdx.firstVelocity
                                   ? mParamsIdx.firstVelocity
                                   : (a >= mParamsIdx.firstLength ? mParamsIdx.firstLength : mParamsIdx.firstPitch);
        UpdateStepFromParams((a - first) / mSlots);
    }
    const bool currentSet = mCurrentRow != -1 || mCurrentStepOfNote != -1;
    if (currentSet &&
        (!InGridCell(mCurrentRow, mCurrentStepOfNote) || mNotes.At(mCurrentRow, mCurrentStepOfNote) == 0.0f))
    {
        mLinkedNote = {-1, -1};
        ClearCurrentNote();
        mEditedRow = mEditedStep = -1;
        mSelection.clear();
    }
    if (std::any_of(mSelection.begin(), mSelection.end(), [this](const std::pair<int, int>& cell) {
            return !InGridCell(cell.first, cell.second) || mNotes.At(cell.first, cell.second) == 0.0f;
        }))
        mSelection.clear();
    repaint();
}

void PianoRollWithFloatParams::UpdateModelFromView()
{
    if (mNotes.Empty())
        return;
    mWriting = true;
    const int divisor = mPitchValueCount - 1;
    for (unsigned step = 0; step < mSteps; ++step)
    {
        const auto s = static_cast<int>(step);
        unsigned i = 0;
        for (int j = 0; j < static_cast<int>(mRows); ++j)
        {
            const int row = mBottomRow - j;
            const float length = mNotes.At(row, s);
            if (length <= 0.0f)
                continue;
            mParam1.At(row, s) = divisor == 0 ? 0.0f : static_cast<float>(j) / static_cast<float>(divisor);
            if (i < mSlots)
            {
                const unsigned slot = step * mSlots + i;
                const float t = std::trunc(mOptions.mHalfSteps ? 2.0f * length - 1.0f : length - 1.0f);
                Write(mParamsIdx.firstLength + slot, t / 127.0f);
                Write(mParamsIdx.firstPitch + slot, mParam1.At(row, s));
                Write(mParamsIdx.firstVelocity + slot, mParam2.At(row, s));
            }
            ++i;
        }
        const bool found = i > 0;
        if (mPitchReset)
            for (; i < mSlots; ++i)
                Write(mParamsIdx.firstPitch + step * mSlots + i, kEmptyPitch);
        Write(mParamsIdx.firstStepState + step, found ? 1.0f : 0.0f);
    }
    if (DeclarativeUI::IParameterController* lengths = GetParamController(mParamsIdx.trackLength))
    {
        if (lengths->IsData())
            lengths->SetData(
                std::string(reinterpret_cast<const char*>(mTrackLengths.data()), mTrackLengths.size() * sizeof(float)),
                true);
        else
            Write(mParamsIdx.trackLength,
                  mSteps <= 1 ? 0.0f : (mTrackLengths.front() - 1.0f) / static_cast<float>(mSteps - 1));
    }
    mWriting = false;
}

int PianoRollWithFloatParams::SlotOfNote(int row, int step) const
{
    int below = 0;
    for (int r = row + 1; r < static_cast<int>(mRows); ++r)
        below += mNotes.At(r, step) > 0.0f ? 1 : 0;
    return below;
}

void PianoRollWithFloatParams::EmitCell(int row, int step)
{
    if (row < 0 || step < 0)
    {
        if (mLinkedNote != std::make_pair(-1, -1))
        {
            mLinkedNote = {-1, -1};
            mNoteChangedSignal(-1, -1);
        }
        return;
    }
    if (InGridCell(row, step) && mNotes.At(row, step) > 0.0f)
        mNoteChangedSignal(step, SlotOfNote(row, step));
}

void PianoRollWithFloatParams::NotifyCurrentEditedNote()
{
    PianoRoll::NotifyCurrentEditedNote();
    mNoteChangedSignal(-1, -1);
    if (mSelection.empty())
    {
        if (mCurrentRow == -1 && mCurrentStepOfNote == -1)
            return;
        EmitCell(mCurrentRow, mCurrentStepOfNote);
        return;
    }
    mNoteChangedSignal(-1, -1);
    for (const auto& [row, step] : mSelection)
        EmitCell(row, step);
}

void PianoRollWithFloatParams::SetEditedNote(int step, int index)
{
    if (step == -1 && index == -1)
    {
        mLinkedNote = {-1, -1};
        mEditedRow = mEditedStep = -1;
        ClearCurrentNote();
        mSelection.clear();
        repaint();
        return;
    }
    if (step < 0 || step >= static_cast<int>(mSteps) || index < 0 || index >= static_cast<int>(mSlots))
        return;
    const std::optional<int> pitch =
        ReadIndex(mParamsIdx.firstPitch + static_cast<unsigned>(step) * mSlots + static_cast<unsigned>(index));
    if (!pitch || *pitch < 0 || *pitch > mBottomRow)
        return;
    const int row = mBottomRow - *pitch;
    mCurrentRow = mEditedRow = row;
    mCurrentStepOfNote = mEditedStep = step;
    mLengthAtPress = mCurrentLength = mNotes.At(row, step);
    mLinkedNote = {step, index};
    repaint();
}

bool PianoRollWithFloatParams::ChangeNoteParam1(int row, int step, float delta)
{
    if (!InGridCell(row, step))
        return false;
    if (mParam2AtStart == -1.0f)
        mParam2AtStart = mParam2.At(row, step);
    const auto length = static_cast<int>(mNotes.At(row, step));
    if (length != 0)
    {
        const float v = std::clamp(mParam2AtStart + delta, 0.0f, 1.0f);
        for (int k = 0; k < length && step + k < static_cast<int>(mSteps); ++k)
            mParam2.At(row, step + k) = v;
    }
    repaint();
    return true;
}

juce::Colour PianoRollWithFloatParams::GetNoteColour(float param2) const
{
    return SaturatedByVelocity(mOptions.mSteps, param2);
}
} // namespace Quilvane::JuceQuilvaneLib
