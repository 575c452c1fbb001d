#include "widgets/sequencers/PianoRoll.h"

#include "widgets/sequencers/PianoRollWithFloatParams.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "MidiNoteNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace ui = DeclarativeUI;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr float kFloatMax = std::numeric_limits<float>::max();

/** The decimal number at the start of the text; 0 when there is none. */
std::uint32_t LeadingCount(const std::string& text)
{
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

/** "0", "false", "1" or "true"; any other text throws. */
bool StrictFlag(const std::string& text, const std::string& attribute, const std::string& node)
{
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    QUILVANE_THROW("Invalid argument for attribute " + attribute + " in node " + node +
                   ": required one of 0, false, 1, true instead of : " + text);
}

/** The block as floats, at most `count` of them. */
std::vector<float> BlockFloats(const std::string& bytes, std::size_t count)
{
    std::vector<float> values(std::min(count, bytes.size() / sizeof(float)));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

/** Copies the block over the front of the vector; true when a value changed. */
bool CopyBlock(const std::string& bytes, std::vector<float>& into)
{
    const std::vector<float> values = BlockFloats(bytes, into.size());
    if (std::equal(values.begin(), values.end(), into.begin()))
        return false;
    std::copy(values.begin(), values.end(), into.begin());
    return true;
}

/** Sets every entry to the value; true when one differed. */
bool SetAll(std::vector<float>& values, float value)
{
    if (std::all_of(values.begin(), values.end(), [value](float v) { return v == value; }))
        return false;
    std::fill(values.begin(), values.end(), value);
    return true;
}

std::string FloatBytes(const std::vector<float>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

bool HasFraction(float value)
{
    return value != std::trunc(value);
}

bool IsRollPopupClick(const juce::ModifierKeys& modifiers)
{
    return modifiers.isPopupMenu() || modifiers.isCtrlDown();
}
} // namespace

const std::vector<std::string>& PianoRoll::ExpectedNames()
{
    static const std::vector<std::string> names = {
        "IsRunning",      "PositionPointerCurrentStep", "PositionPointerInStep",
        "SequencerState", "SequencerParam1State",       "SequencerParam2State",
        "TrackLength",    "SequencerPolyrhythm",        "OnOff"};
    return names;
}

std::unique_ptr<ui::SmartComponent> PianoRoll::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                      ui::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        ui::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::string type = XMLUtils::GetExpandedAttribute(element, "param-type", shared, "data", style);
    if (type == "float")
        return PianoRollWithFloatParams::Create(element, name, shared);
    const ui::ParametersAttributes declared = ui::AddMultipleParameterNodes(element, name, shared, "param", style);
    const std::uint32_t rows = LeadingCount(XMLUtils::GetExpandedAttribute(element, "rows-count", shared, "4", style));
    const std::uint32_t steps =
        LeadingCount(XMLUtils::GetExpandedAttribute(element, "steps-count", shared, "32", style));
    auto roll = std::make_unique<PianoRoll>(name, shared.mParamGenerator, declared, rows, steps,
                                            ReadOptions(element, style, shared));
    roll->SetAttributes(element, shared);
    return roll;
}

PianoRoll::SOptions PianoRoll::ReadOptions(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                           ui::SShared& shared)
{
    SOptions options;
    options.mEdit = ReadStrictFlag(element, style, shared, "edit", false);
    return options;
}

bool PianoRoll::ReadStrictFlag(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               ui::SShared& shared, const char* attribute, bool defaultValue)
{
    if (XMLUtils::FindAttributeWithFallback(attribute, element, style) == nullptr)
        return defaultValue;
    return StrictFlag(XMLUtils::GetExpandedAttribute(element, attribute, shared, "", style), attribute,
                      std::string(element->name(), element->name_size()));
}

PianoRoll::PianoRoll(const std::string& name, ui::IParameterControllerGenerator* generator,
                     const ui::ParametersAttributes& declared, const std::vector<std::string>& roles,
                     std::uint32_t rows, std::uint32_t steps, SOptions options, ForSubclass)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, roles, this), mRows(rows), mSteps(steps),
      mEditFlag(options.mEdit)
{
    mOptions.mMaxStepsPerColumn = static_cast<int>(std::min<std::uint32_t>(rows, kIntMax));
    Initialize();
}

PianoRoll::PianoRoll(const std::string& name, ui::IParameterControllerGenerator* generator,
                     const ui::ParametersAttributes& declared, std::uint32_t rows, std::uint32_t steps,
                     SOptions options)
    : PianoRoll(name, generator, declared, ExpectedNames(), rows, steps, options, ForSubclass{})
{
    if (!IsBound(kIsRunning) || !IsBound(kCurrentStep) || !IsBound(kInStep) || !IsBound(kState))
        QUILVANE_THROW("Piano Roll : unable to find mandatory parameter(s) : IsRunning, PositionPointerCurrentStep, "
                       "PositionPointerInStep, SequencerState");
    InitStateGrid(kState, mNotes);
    InitStateGrid(kParam1State, mParam1);
    InitStateGrid(kParam2State, mParam2);
    if (IsBound(kPolyrhythm))
    {
        if (!IsBound(kTrackLength))
            QUILVANE_THROW("Piano Roll Polyrhythm : Parameter TrackLength mandatory");
        const std::size_t expected = static_cast<std::size_t>(mRows) * sizeof(float);
        for (const std::size_t slot : {kTrackLength, kCurrentStep, kInStep})
        {
            const ui::IParameterController* controller = GetParamController(slot);
            if (controller == nullptr || static_cast<std::size_t>(controller->GetDataSize()) != expected)
                QUILVANE_THROW("Piano Roll : Parameter " + ExpectedNames()[slot] + " expected size is " +
                               std::to_string(expected));
        }
    }
}

PianoRoll::~PianoRoll() = default;

void PianoRoll::Initialize()
{
    mTrackLengths.assign(mRows, static_cast<float>(mSteps));
    mCurrentSteps.assign(mRows, -1.0f);
    mInStep.assign(mRows, 0.0f);
    RegisterSignal("CurrentEditedNoteOn", ui::e_void_int, &mNoteOnSignal);
    RegisterSignal("CurrentEditedLength", ui::e_void_double, &mLengthSignal);
    RegisterSignal("CurrentEditedParam1", ui::e_void_double, &mParam1Signal);
    RegisterSignal("CurrentEditedParam2", ui::e_void_double, &mParam2Signal);
    RegisterSignal("CurrentEditedStepInfo", ui::e_void_string, &mStepInfoSignal);
    RegisterSignal("CurrentStepChanged", ui::e_void_int, &mStepChangedSignal);
    RegisterSlot("CurrentEditedLengthChanged", ui::e_void_int_float,
                 ui::SlotFunction<void(int, float)>([this](int, float v) {
                     const auto [row, step] = SlotTarget();
                     if (!InGrid(row, step) || mNotes.Empty())
                         return;
                     const float length = static_cast<float>(mSteps) * v;
                     mCurrentLength = mLengthAtPress = length;
                     mNotes.At(row, step) = length;
                     WriteGrid(kState, mNotes);
                     repaint();
                 }));
    RegisterSlot("CurrentEditedParam1Changed", ui::e_void_int_float,
                 ui::SlotFunction<void(int, float)>([this](int, float v) {
                     const auto [row, step] = SlotTarget();
                     if (!InGrid(row, step))
                         return;
                     if (IsBound(kParam1State) && !mParam1.Empty())
                     {
                         mParam1.At(row, step) = v;
                         WriteGrid(kParam1State, mParam1);
                     }
                     repaint();
                 }));
    RegisterSlot("CurrentEditedParam2Changed", ui::e_void_int_float,
                 ui::SlotFunction<void(int, float)>([this](int, float v) {
                     const auto [row, step] = SlotTarget();
                     if (!InGrid(row, step))
                         return;
                     if (IsBound(kParam2State) && !mParam2.Empty())
                     {
                         mParam2.At(row, step) = v;
                         WriteGrid(kParam2State, mParam2);
                     }
                     repaint();
                 }));
    RegisterSlot("Param1TrackChanged", ui::e_void_double_int,
                 ui::SlotFunction<void(double, int)>([this](double v, int row) {
                     if (!IsBound(kParam1State) || mParam1.Empty() || row < 0 || row >= static_cast<int>(mRows))
                         return;
                     for (std::uint32_t s = 0; s < mSteps; ++s)
                         mParam1.At(row, static_cast<int>(s)) = static_cast<float>(v);
                     WriteGrid(kParam1State, mParam1);
                 }));
}

std::pair<int, int> PianoRoll::SlotTarget() const
{
    if (mEditedRow != -1 || mEditedStep != -1)
        return {mEditedRow, mEditedStep};
    return {mTouchedRow, mTouchedStep};
}

void PianoRoll::InitStateGrid(std::size_t slot, StateGrid& grid)
{
    if (!IsBound(slot))
        return;
    const std::size_t expected = static_cast<std::size_t>(mRows) * mSteps * sizeof(float);
    const ui::IParameterController* controller = GetParamController(slot);
    if (controller == nullptr || static_cast<std::size_t>(controller->GetDataSize()) != expected)
        QUILVANE_THROW("Piano Roll : Parameter " + ExpectedNames()[slot] + " expected size is " +
                       std::to_string(expected));
    grid.rows = mRows;
    grid.columns = mSteps;
    grid.values.assign(static_cast<std::size_t>(mRows) * mSteps, 0.0f);
}

void PianoRoll::SetAttributes(const rapidxml::xml_node<>* element, ui::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        ui::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto colour = [&](const char* name, juce::Colour& field) {
        if (const auto found = AColour::FindColourAttribute(name, element, style, shared))
            field = *found;
    };
    const auto flag = [&](const char* name, bool& field) {
        field = XMLUtils::GetBoolAttribute(name, element, style, shared, field);
    };
    const auto number = [&](const char* name, float& field) {
        field = static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, element, style, shared, field, kFloatMax));
    };
    const auto integer = [&](const char* name, int& field) {
        field = XMLUtils::GetIntAttributeMax(name, element, style, shared, field, kIntMax);
    };
    Options& o = mOptions;
    colour("bg-dark", o.mBgDark);
    colour("bg-light", o.mBgLight);
    colour("col-inactive-color", o.mInactive);
    colour("lines-color", o.mLines);
    colour("steps-color", o.mSteps);
    colour("edited-note-color", o.mEditedNote);
    colour("track-length-color", o.mTrackLength);
    colour("playback-line-color", o.mPlayback);
    flag("enable-step-edit", o.mStepEdit);
    flag("show-param-in-step", o.mShowParamInStep);
    flag("show-selected-step", o.mShowSelectedStep);
    flag("show-param1-as-note", o.mParam1AsNote);
    flag("show-param2-as-velocity", o.mParam2AsVelocity);
    flag("reset-param2", o.mResetParam2);
    number("param1-default-val", o.mParam1Default);
    number("param2-default-val", o.mParam2Default);
    number("param1-sensitivity", o.mParam1Sensitivity);
    number("param2-sensitivity", o.mParam2Sensitivity);
    flag("color-key-rows", o.mColourKeyRows);
    integer("color-key-rows-offset", o.mColourKeyRowsOffset);
    flag("multi-select", o.mMultiSelect);
    flag("free-draw", o.mFreeDraw);
    flag("enable-drag-top-step", o.mDragTopStep);
    flag("length-in-half-steps", o.mHalfSteps);
    integer("max-steps-per-column", o.mMaxStepsPerColumn);
    if (o.mFreeDraw && o.mMultiSelect)
        QUILVANE_THROW(GetName() + " : can't have both free-draw mode and multiselect");
    if (o.mFreeDraw && o.mMaxStepsPerColumn > 1)
        QUILVANE_THROW(GetName() + " : can't be both polyphonic and free-draw mode");
    flag("enable-del-key", o.mDeleteKey);
    o.mSelectAll = false;
    if (o.mMultiSelect)
        flag("enable-select-all", o.mSelectAll);
    flag("enable-notes-resizing", o.mNotesResizing);
    setWantsKeyboardFocus(o.mDeleteKey || o.mSelectAll);
}

// ------------------------------------------------------------------ parameters

void PianoRoll::UpdateViewFromModel(int index)
{
    if (mWriting || index < 0 || index >= static_cast<int>(kSlotCount) || index >= static_cast<int>(GetParamCount()))
        return;
    const ui::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    const float value = controller->GetNormalizedValue();
    switch (index)
    {
    case kIsRunning:
        mRunning = value >= 0.5f;
        break;
    case kCurrentStep:
    {
        const bool changed = controller->IsData()
                                 ? CopyBlock(controller->GetDataAsString(), mCurrentSteps)
                                 : SetAll(mCurrentSteps, static_cast<float>(mSteps > 0 ? mSteps - 1 : 0) * value);
        if (!changed)
            return;
        if (!mCurrentSteps.empty())
            mStepChangedSignal(static_cast<int>(mCurrentSteps.front()));
        break;
    }
    case kInStep:
        if (!(controller->IsData() ? CopyBlock(controller->GetDataAsString(), mInStep) : SetAll(mInStep, value)))
            return;
        break;
    case kState:
        if (!mNotes.Empty())
            CopyBlock(controller->GetDataAsString(), mNotes.values);
        ClearCurrentNote();
        break;
    case kParam1State:
        if (!mParam1.Empty())
            CopyBlock(controller->GetDataAsString(), mParam1.values);
        break;
    case kParam2State:
        if (!mParam2.Empty())
            CopyBlock(controller->GetDataAsString(), mParam2.values);
        break;
    case kTrackLength:
        if (controller->IsData())
            CopyBlock(controller->GetDataAsString(), mTrackLengths);
        else if (!SetAll(mTrackLengths, static_cast<float>(controller->GetDiscreteIndex() + 1)))
            return;
        break;
    case kPolyrhythm:
        mPolyrhythm = value >= 0.5f;
        if (!mPolyrhythm && !mTrackLengths.empty())
            SetAll(mTrackLengths, *std::max_element(mTrackLengths.begin(), mTrackLengths.end()));
        UpdateModelFromView();
        break;
    case kOnOff:
        mOn = value >= 0.5f;
        break;
    default:
        return;
    }
    repaint();
}

void PianoRoll::WriteGrid(std::size_t slot, const StateGrid& grid)
{
    ui::IParameterController* controller = GetParamController(slot);
    if (controller == nullptr || !controller->IsData() || grid.Empty())
        return;
    mWriting = true;
    controller->SetData(FloatBytes(grid.values), true);
    mWriting = false;
}

void PianoRoll::UpdateModelFromView()
{
    if (static_cast<std::uint64_t>(mRows) * mSteps == 0)
        return;
    WriteGrid(kState, mNotes);
    if (IsBound(kParam1State))
        WriteGrid(kParam1State, mParam1);
    if (IsBound(kParam2State))
        WriteGrid(kParam2State, mParam2);
    if (IsBound(kTrackLength))
        WriteTrackLengths(kTrackLength);
}

void PianoRoll::WriteTrackLengths(std::size_t position)
{
    ui::IParameterController* lengths =
        GetRoleParamId(position) != ui::kNoParamId ? GetParamController(position) : nullptr;
    if (lengths == nullptr)
        return;
    mWriting = true;
    if (lengths->IsData())
        lengths->SetData(FloatBytes(mTrackLengths), true);
    else
        lengths->SetNormalizedValue(mSteps == 1 ? 0.0f
                                                : (mTrackLengths.front() - 1.0f) / static_cast<float>(mSteps - 1));
    mWriting = false;
}

std::optional<float> PianoRoll::ReadPosition(std::size_t position) const
{
    const ui::IParameterController* controller =
        GetRoleParamId(position) != ui::kNoParamId ? GetParamController(position) : nullptr;
    if (controller == nullptr)
        return std::nullopt;
    return controller->GetNormalizedValue();
}

std::optional<int> PianoRoll::ReadPositionIndex(std::size_t position) const
{
    const ui::IParameterController* controller =
        GetRoleParamId(position) != ui::kNoParamId ? GetParamController(position) : nullptr;
    if (controller == nullptr)
        return std::nullopt;
    return controller->GetDiscreteIndex();
}

void PianoRoll::ResetFloatRollGrids()
{
    const std::size_t cells = static_cast<std::size_t>(mRows) * mSteps;
    for (auto [grid, value] : {std::pair<StateGrid*, float>{&mNotes, 0.0f}, {&mParam1, 1.0f}, {&mParam2, 0.8f}})
    {
        grid->rows = mRows;
        grid->columns = mSteps;
        grid->values.assign(cells, value);
    }
}

bool PianoRoll::UpdateOnOffOrTrackLength(std::size_t position, std::size_t onOff, std::size_t trackLength)
{
    if (position == onOff)
        mOn = ReadPosition(position).value_or(0.0f) >= 0.5f;
    else if (position == trackLength)
    {
        const auto length = static_cast<float>(ReadPositionIndex(position).value_or(0) + 1);
        std::fill(mTrackLengths.begin(), mTrackLengths.end(), length);
    }
    else
        return false;
    return true;
}

juce::Colour PianoRoll::SaturatedByVelocity(juce::Colour colour, float velocity)
{
    return juce::Colour(colour.getHue(), std::min(1.0f, colour.getSaturation() * (0.4f + 0.6f * velocity)),
                        colour.getBrightness(), colour.getAlpha());
}

void PianoRoll::NotifyCurrentEditedNote()
{
    if (mRows == 0 || mSteps == 0 || mNotes.Empty())
    {
        mNoteOnSignal(0);
        return;
    }
    const int row = std::clamp(std::max(mCurrentRow + mRowOffset, 0), 0, static_cast<int>(mRows) - 1);
    const int step = std::clamp(std::max(mCurrentStepOfNote + mStepOffset, 0), 0, static_cast<int>(mSteps) - 1);
    mStepInfoSignal("[" + std::to_string(row) + "," + std::to_string(step) + "]");
    const float length = mNotes.At(row, step);
    if (length <= 0.0f)
    {
        mNoteOnSignal(0);
        return;
    }
    mNoteOnSignal(1);
    mLengthSignal(static_cast<double>(length) / static_cast<double>(mSteps));
    if (IsBound(kParam1State) && !mParam1.Empty())
        mParam1Signal(mParam1.At(row, step));
    if (IsBound(kParam2State) && !mParam2.Empty())
        mParam2Signal(mParam2.At(row, step));
}

bool PianoRoll::ChangeNoteParam1(int row, int step, float delta)
{
    if (!InGrid(row, step) || mParam1.Empty())
    {
        repaint();
        return true;
    }
    if (mParam1AtStart == -1.0f)
        mParam1AtStart = mParam1.At(row, step);
    const float length = mNotes.At(row, step);
    if (length > 0.0f)
    {
        const float v = std::clamp(mParam1AtStart + delta, 0.0f, 1.0f);
        const auto n = static_cast<std::uint32_t>(length);
        for (std::uint32_t k = 0; k < n && step + static_cast<int>(k) < static_cast<int>(mSteps); ++k)
            mParam1.At(row, step + static_cast<int>(k)) = v;
    }
    repaint();
    return true;
}

juce::Colour PianoRoll::GetNoteColour(float param2) const
{
    const juce::uint8 alpha =
        param2 <= 0.0f ? 0 : (param2 >= 1.0f ? 255 : static_cast<juce::uint8>(std::lround(param2 * 255.0f)));
    return mOptions.mSteps.withAlpha(alpha);
}

void PianoRoll::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (isVisible())
        NotifyCurrentEditedNote();
}

// ------------------------------------------------------------------ the grid

int PianoRoll::FindNoteStart(int row, int step) const
{
    if (!InGrid(row, step) || mNotes.Empty())
        return -1;
    for (int k = step; k >= 0; --k)
    {
        const float length = mNotes.At(row, k);
        if (length != 0.0f && length > static_cast<float>(step - k))
            return k;
    }
    return -1;
}

int PianoRoll::NotesStartingIn(int step) const
{
    int count = 0;
    for (std::uint32_t r = 0; r < mRows; ++r)
        count += mNotes.At(static_cast<int>(r), step) > 0.0f ? 1 : 0;
    return count;
}

int PianoRoll::ColumnLimit() const
{
    return mOptions.mMaxStepsPerColumn < static_cast<int>(mRows) ? mOptions.mMaxStepsPerColumn : kIntMax;
}

void PianoRoll::ClearCells(int row, int from, int to)
{
    for (int s = std::max(from, 0); s <= to && s < static_cast<int>(mSteps); ++s)
    {
        mNotes.At(row, s) = 0.0f;
        if (IsBound(kParam1State) && !mParam1.Empty())
            mParam1.At(row, s) = mOptions.mParam1Default;
        if (IsBound(kParam2State) && !mParam2.Empty())
            mParam2.At(row, s) = mOptions.mParam2Default;
    }
}

void PianoRoll::MoveParams(int row, int from, int to)
{
    if (IsBound(kParam1State) && !mParam1.Empty())
        mParam1.At(row, to) = mParam1.At(row, from);
    if (IsBound(kParam2State) && !mParam2.Empty())
        mParam2.At(row, to) = mParam2.At(row, from);
}

void PianoRoll::ClearCurrentNote()
{
    mCurrentRow = -1;
    mCurrentStepOfNote = -1;
    mStepOffset = mEndOffset = mRowOffset = 0;
    mLengthAtPress = mCurrentLength = 0.0f;
}

bool PianoRoll::AddNote(int row, int step)
{
    if (!InGrid(row, step) || mNotes.Empty())
        return false;
    if (FindNoteStart(row, step) >= 0)
        return true;
    const bool param1 = IsBound(kParam1State) && !mParam1.Empty();
    const bool param2 = IsBound(kParam2State) && !mParam2.Empty();
    float newParam2 = mOptions.mParam2Default;
    if (mOptions.mFreeDraw)
    {
        for (std::uint32_t r = 0; r < mRows; ++r)
        {
            const int start = FindNoteStart(static_cast<int>(r), step);
            if (start < 0)
                continue;
            if (param2)
                newParam2 = mParam2.At(static_cast<int>(r), start);
            RemoveNote(static_cast<int>(r), step, false);
        }
    }
    else if (NotesStartingIn(step) >= ColumnLimit())
    {
        return false;
    }
    mNotes.At(row, step) = 1.0f;
    if (param1)
    {
        const int range = GetParam1NoteRange();
        mParam1.At(row, step) = mOptions.mFreeDraw
                                    ? (range == 0 ? 0.0f : static_cast<float>(row) / static_cast<float>(range))
                                    : mOptions.mParam1Default;
    }
    if (param2 && mOptions.mResetParam2)
        mParam2.At(row, step) = newParam2;
    mLengthAtPress = mCurrentLength = 1.0f;
    return true;
}

bool PianoRoll::RemoveNote(int row, int step, bool updateSelection)
{
    if (!InGrid(row, step) || mNotes.Empty())
        return false;
    const int start = FindNoteStart(row, step);
    if (start >= 0)
    {
        if (mOptions.mStepEdit)
            mNotes.At(row, start) = 0.0f;
        if (IsBound(kParam1State) && !mParam1.Empty())
            mParam1.At(row, start) = mOptions.mParam1Default;
        if (IsBound(kParam2State) && !mParam2.Empty() && mOptions.mResetParam2)
        {
            if (mOptions.mFreeDraw)
                for (std::uint32_t r = 0; r < mRows; ++r)
                    mParam2.At(static_cast<int>(r), start) = mOptions.mParam2Default;
            else
                mParam2.At(row, start) = mOptions.mParam2Default;
        }
        if (updateSelection)
        {
            if (mOptions.mMultiSelect && !mSelection.empty())
            {
                mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), std::make_pair(row, start)),
                                 mSelection.end());
            }
            else
            {
                mCurrentRow = -1;
                mStepOffset = mEndOffset = mRowOffset = 0;
                mCurrentLength = 0.0f;
            }
        }
    }
    return true;
}

bool PianoRoll::MoveNote(int row, int step, int targetRow, int targetStep, bool copy, float length)
{
    if (!InGrid(row, step) || !InGrid(targetRow, targetStep) || (row == targetRow && step == targetStep))
        return false;
    if (NotesStartingIn(targetStep) - (step == targetStep ? 1 : 0) >= ColumnLimit())
    {
        mStepOffset = 0;
        return true;
    }
    const int source = FindNoteStart(row, step);
    if (source < 0)
        return true;
    const float noteLength = length == 0.0f ? mNotes.At(row, source) : length;
    const int covered = static_cast<int>(std::ceil(noteLength));
    if (targetStep - 1 + covered > static_cast<int>(mSteps) - 1)
        return true;
    const int earlier = FindNoteStart(targetRow, targetStep);
    if (earlier >= 0 && earlier < targetStep && !(targetRow == row && earlier == source))
        mNotes.At(targetRow, earlier) = static_cast<float>(targetStep - earlier);
    const float p1 = IsBound(kParam1State) && !mParam1.Empty() ? mParam1.At(row, source) : 0.0f;
    const float p2 = IsBound(kParam2State) && !mParam2.Empty() ? mParam2.At(row, source) : 0.0f;
    if (!copy)
        mNotes.At(row, source) = 0.0f;
    mNotes.At(targetRow, targetStep) = noteLength;
    for (int k = 0; k < covered; ++k)
    {
        if (IsBound(kParam1State) && !mParam1.Empty())
            mParam1.At(targetRow, targetStep + k) = p1;
        if (IsBound(kParam2State) && !mParam2.Empty())
            mParam2.At(targetRow, targetStep + k) = p2;
        if (k > 0)
            mNotes.At(targetRow, targetStep + k) = 0.0f;
    }
    if (mEditedRow == mTouchedRow && mEditedStep == mTouchedStep && mEditedRow != -1)
    {
        mEditedRow = targetRow;
        mEditedStep = targetStep;
    }
    mTouchedRow = targetRow;
    mTouchedStep = targetStep;
    return true;
}

bool PianoRoll::MoveNoteStart(int row, int step, int newStart)
{
    if (!InGrid(row, step) || !InGrid(row, newStart) || newStart == step)
        return false;
    if (FindNoteStart(row, step) < 0)
        return false;
    if (NotesStartingIn(newStart) >= ColumnLimit())
    {
        mCurrentLength = mLengthAtPress;
        mStepOffset = 0;
        return true;
    }
    const float length = mNotes.At(row, step);
    if (newStart > step)
    {
        const float shorter = length - static_cast<float>(newStart - step);
        if (shorter <= 0.0f)
            return true;
        MoveParams(row, step, newStart);
        mNotes.At(row, newStart) = shorter;
        ClearCells(row, step, newStart - 1);
    }
    else
    {
        const int earlier = FindNoteStart(row, newStart);
        if (earlier >= 0 && earlier < newStart)
            mNotes.At(row, earlier) = static_cast<float>(newStart - earlier);
        MoveParams(row, step, newStart);
        mNotes.At(row, newStart) = length + static_cast<float>(step - newStart);
        ClearCells(row, newStart + 1, step);
    }
    if (mEditedRow == mTouchedRow && mEditedStep == mTouchedStep && mEditedRow != -1)
        mEditedStep = newStart;
    mTouchedRow = row;
    mTouchedStep = newStart;
    return true;
}

bool PianoRoll::SetNoteEnd(int row, int start, int lastStep)
{
    if (!InGrid(row, start) || lastStep < start || lastStep >= static_cast<int>(mSteps) ||
        FindNoteStart(row, start) < 0)
        return false;
    ClearCells(row, start + 1, lastStep);
    mNotes.At(row, start) = static_cast<float>(lastStep - start + 1);
    return true;
}

bool PianoRoll::SetNoteEndInHalfSteps(int row, int start, float end)
{
    if (!InGrid(row, start) || end >= static_cast<float>(mSteps) || end < static_cast<float>(start) - 0.5f ||
        FindNoteStart(row, start) < 0)
        return false;
    ClearCells(row, start + 1, static_cast<int>(std::ceil(end)));
    mNotes.At(row, start) = end - static_cast<float>(start) + 1.0f;
    return true;
}

void PianoRoll::SelectNotesInRange(int firstStep, int firstRow, int stepCount, int rowCount)
{
    mLengthAtPress = mCurrentLength;
    mSelection.clear();
    for (int s = firstStep; s < firstStep + stepCount; ++s)
        for (int r = firstRow; r < firstRow + rowCount; ++r)
        {
            const int start = FindNoteStart(r, s);
            if (start >= 0 &&
                std::find(mSelection.begin(), mSelection.end(), std::make_pair(r, start)) == mSelection.end())
                mSelection.emplace_back(r, start);
        }
    repaint();
}

// ------------------------------------------------------------------ the mouse

std::pair<int, int> PianoRoll::CellAt(float x, float y) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (w <= 0.0f || h <= 0.0f || mRows == 0 || mSteps == 0)
        return {0, 0};
    x = std::clamp(x, 0.0f, w);
    y = std::clamp(y, 0.0f, h);
    const int column = std::min(static_cast<int>(x * static_cast<float>(mSteps) / w), static_cast<int>(mSteps) - 1);
    const int row = std::min(static_cast<int>(y * static_cast<float>(mRows) / h), static_cast<int>(mRows) - 1);
    return {row, column};
}

float PianoRoll::HalfStepAt(float x) const
{
    const auto w = static_cast<float>(getWidth());
    if (w <= 0.0f)
        return 0.0f;
    x = std::clamp(x, 0.0f, w);
    return std::trunc(x * 2.0f * static_cast<float>(mSteps) / w) * 0.5f;
}

int PianoRoll::HalfStepNoteStart(int row, float halfStep) const
{
    for (int k = std::min(static_cast<int>(halfStep), static_cast<int>(mSteps) - 1); k >= 0; --k)
        if (mNotes.At(row, k) > halfStep - static_cast<float>(k))
            return k;
    return -1;
}

void PianoRoll::UpdateHoverMode(float x, float y)
{
    if (mRows == 0 || mNotes.Empty())
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float cellW = w / static_cast<float>(mSteps);
    const float rowH = h / static_cast<float>(mRows);
    const auto [row, column] = CellAt(x, y);
    int c = FindNoteStart(row, column);
    if (mOptions.mHalfSteps)
    {
        c = HalfStepNoteStart(row, HalfStepAt(x));
    }
    mTouchedRow = row;
    mTouchedStep = c >= 0 ? c : column;
    const float band = cellW / 3.0f;
    if (IsBound(kTrackLength))
    {
        const float e = mTrackLengths[static_cast<std::size_t>(row)] * cellW;
        if (e - band < x && x < e + band)
        {
            mMode = kTrackEnd;
            return;
        }
    }
    const bool shift = juce::ModifierKeys::currentModifiers.isShiftDown();
    const bool param1 = IsBound(kParam1State);
    const bool param2 = IsBound(kParam2State);
    if (c < 0)
    {
        if (mMode != kRubberBand)
            mMode = kIdle;
        return;
    }
    if (!mOptions.mStepEdit)
    {
        if (mOptions.mDragTopStep)
            mMode = param2 && shift ? kParam2Drag : (param1 ? kParam1Drag : kIdle);
        else
            mMode = kIdle;
        return;
    }
    const float length = mNotes.At(row, c);
    const float last = static_cast<float>(c) - 1.0f + length;
    const bool onLast = mOptions.mHalfSteps ? std::abs(static_cast<float>(column) - last) <= 0.5f
                                            : column == static_cast<int>(std::trunc(last));
    const float xR = (mOptions.mHalfSteps ? last : std::trunc(last)) * w / static_cast<float>(mSteps) + cellW;
    const float edge = mOptions.mHalfSteps && length < 1.0f ? cellW / 6.0f : band;
    const float xL = static_cast<float>(column) * w / static_cast<float>(mSteps);
    const float rowTop = static_cast<float>(row) * h / static_cast<float>(mRows);
    if (mOptions.mNotesResizing && column == c && xL < x && x < xL + edge)
        mMode = kResizeStart;
    else if (mOptions.mNotesResizing && onLast && xR - edge < x && x < xR)
        mMode = kResizeEnd;
    else if (mOptions.mDragTopStep && rowTop <= y && y < rowTop + rowH / 4.0f)
    {
        if (!param1 && !param2)
            mMode = kMove;
        else if (param1 && !param2)
            mMode = kParam1Drag;
        else if (shift)
            mMode = kParam2Drag;
        else if (param1)
            mMode = kParam1Drag;
    }
    else
        mMode = kMove;
}

void PianoRoll::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    const std::pair<int, int> before{mTouchedRow, mTouchedStep};
    UpdateHoverMode(event.position.x, event.position.y);
    switch (mMode)
    {
    case kResizeStart:
        setMouseCursor(mOptions.mNotesResizing ? juce::MouseCursor::LeftEdgeResizeCursor
                                               : juce::MouseCursor::NormalCursor);
        break;
    case kResizeEnd:
        setMouseCursor(mOptions.mNotesResizing ? juce::MouseCursor::RightEdgeResizeCursor
                                               : juce::MouseCursor::NormalCursor);
        break;
    case kMove:
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        break;
    case kTrackEnd:
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        break;
    case kParam1Drag:
    case kParam2Drag:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    default:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    }
    if (mMode != kIdle && before != std::make_pair(mTouchedRow, mTouchedStep))
        NotifyCurrentEditedNote();
}

void PianoRoll::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    ClearCurrentNote();
    mScreenAtPress = getScreenPosition();
    if (mNotes.Empty())
        return;
    const auto [row, column] = CellAt(event.position.x, event.position.y);
    if (!mSelection.empty())
    {
        const bool onSelected = std::any_of(
            mSelection.begin(), mSelection.end(), [&, row = row, column = column](const std::pair<int, int>& n) {
                return n.first == row && column >= n.second &&
                       static_cast<float>(column) < static_cast<float>(n.second) + mNotes.At(n.first, n.second);
            });
        if (!onSelected)
        {
            mSelection.clear();
            repaint();
            return;
        }
    }
    mCurrentRow = row;
    int step = column;
    if (mOptions.mHalfSteps)
    {
        const float hx = HalfStepAt(event.position.x);
        const int start = HalfStepNoteStart(row, hx);
        step = start >= 0 ? start : std::min(static_cast<int>(hx), static_cast<int>(mSteps) - 1);
    }
    else if (const int start = FindNoteStart(row, column); start >= 0)
    {
        step = start;
    }
    mCurrentStepOfNote = step;
    mLengthAtPress = mCurrentLength = std::max(mNotes.At(row, step), 0.0f);
    repaint();
}

void PianoRoll::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    if (mNotes.Empty() || mRows == 0 || mSteps == 0)
        return;
    const juce::Point<float> moved = (getScreenPosition() - mScreenAtPress).toFloat();
    const juce::Point<float> at = event.position + moved;
    const auto [row, column] = CellAt(at.x, at.y);
    if (IsRollPopupClick(event.mods))
    {
        if (RemoveNote(row, column, true))
            repaint();
        return;
    }
    if (mEditedRow != mTouchedRow || mEditedStep != mTouchedStep)
        mEditedRow = mEditedStep = -1;
    const auto steps = static_cast<int>(mSteps);
    const auto rows = static_cast<int>(mRows);
    const auto w = static_cast<float>(getWidth());
    switch (mMode)
    {
    case kResizeStart:
    {
        if (!mOptions.mNotesResizing)
        {
            NotifyCurrentEditedNote();
            return;
        }
        int dx = column - mCurrentStepOfNote;
        if (!mSelection.empty())
        {
            for (const auto& [r, s] : mSelection)
            {
                const float length = mNotes.At(r, s);
                if (length - static_cast<float>(dx) >= 1.0f)
                    dx = s + dx < 0 ? -s : dx;
                else
                    dx = static_cast<int>(std::trunc(length - 1.0f));
            }
            mStepOffset = dx;
            mCurrentLength = mLengthAtPress - static_cast<float>(dx);
        }
        else if (mOptions.mHalfSteps)
        {
            mStepOffset =
                mLengthAtPress - static_cast<float>(dx) >= 0.5f ? dx : static_cast<int>(std::ceil(mLengthAtPress)) - 1;
            mCurrentLength =
                std::max(mLengthAtPress - static_cast<float>(dx), HasFraction(mLengthAtPress) ? 0.5f : 1.0f);
        }
        else
        {
            mStepOffset =
                mLengthAtPress - static_cast<float>(dx) >= 1.0f ? dx : static_cast<int>(std::trunc(mLengthAtPress)) - 1;
            mCurrentLength = std::max(mLengthAtPress - static_cast<float>(dx), 1.0f);
        }
        break;
    }
    case kResizeEnd:
    {
        if (!mOptions.mNotesResizing)
        {
            NotifyCurrentEditedNote();
            return;
        }
        float most = static_cast<float>(steps - 1 - mCurrentStepOfNote);
        float least = 1.0f - mLengthAtPress;
        for (const auto& [r, s] : mSelection)
        {
            most = std::min(most, static_cast<float>(steps - 1 - s));
            least = std::max(least, 1.0f - mNotes.At(r, s));
        }
        float delta = 0.0f;
        if (mOptions.mHalfSteps)
        {
            const float i =
                HalfStepAt(event.position.x) + 0.5f - (static_cast<float>(mCurrentStepOfNote) + mLengthAtPress);
            delta = i < least - 0.5f ? least - 0.5f : std::min(most, i);
            mEndOffset = static_cast<int>(std::trunc(delta));
        }
        else
        {
            const float i = static_cast<float>(column - mCurrentStepOfNote) - std::trunc(mLengthAtPress) + 1.0f;
            delta = i < std::trunc(least) ? std::trunc(least) : std::min(i, std::trunc(most));
            mEndOffset = static_cast<int>(delta);
        }
        mCurrentLength = mLengthAtPress + delta;
        break;
    }
    case kMove:
    {
        const juce::Point<float> down = event.mouseDownPosition.roundToInt().toFloat();
        const auto [row0, column0] = CellAt(down.x, down.y);
        const int dx = column - column0;
        const int dy = row - row0;
        mRowOffset = dy;
        int leftMost = -mCurrentStepOfNote;
        auto rightMost = static_cast<int>(
            std::trunc(static_cast<float>(steps) - (static_cast<float>(mCurrentStepOfNote) + mLengthAtPress)));
        if (mSelection.empty())
        {
            mStepOffset = std::clamp(dx, std::min(leftMost, rightMost), rightMost);
            break;
        }
        int top = -mCurrentRow;
        int bottom = rows - 1 - mCurrentRow;
        for (const auto& [r, s] : mSelection)
        {
            leftMost = std::max(leftMost, -s);
            rightMost = std::min(rightMost, static_cast<int>(std::trunc(static_cast<float>(steps) -
                                                                        (static_cast<float>(s) + mNotes.At(r, s)))));
            top = std::max(top, -r);
            bottom = std::min(bottom, rows - 1 - r);
        }
        mStepOffset = std::clamp(dx, std::min(leftMost, rightMost), rightMost);
        mRowOffset = std::clamp(dy, std::min(top, bottom), bottom);
        break;
    }
    case kTrackEnd:
    {
        if (mCurrentRow < 0 || mCurrentRow >= rows)
            return;
        const float cell = static_cast<float>(getWidth() / steps);
        const auto n =
            static_cast<int>(std::clamp(event.position.x + cell * 0.5f, 0.0f, w) * static_cast<float>(steps) / w);
        if (n > steps)
            return;
        if (mPolyrhythm)
            mTrackLengths[static_cast<std::size_t>(mCurrentRow)] = static_cast<float>(n);
        else
            SetAll(mTrackLengths, static_cast<float>(n));
        CLog::LogParts("gui", CLog::kWarning, "[PianoRoll Row ", mCurrentRow, "]: Moving Track Length to ", n);
        break;
    }
    case kParam1Drag:
    {
        const float delta = -std::round(event.position.y - event.mouseDownPosition.y) * mOptions.mParam1Sensitivity;
        ChangeNoteParam1(mCurrentRow, mCurrentStepOfNote, delta);
        NotifyCurrentEditedNote();
        if (!mOptions.mStepEdit)
            repaint();
        return;
    }
    case kParam2Drag:
    {
        if (!InGrid(mCurrentRow, mCurrentStepOfNote) || mParam2.Empty())
            return;
        if (mParam2AtStart == -1.0f)
            mParam2AtStart = mParam2.At(mCurrentRow, mCurrentStepOfNote);
        const float length = mNotes.At(mCurrentRow, mCurrentStepOfNote);
        if (length > 0.0f)
        {
            const float v = std::clamp(mParam2AtStart - std::round(event.position.y - event.mouseDownPosition.y) *
                                                            mOptions.mParam2Sensitivity,
                                       0.0f, 1.0f);
            for (int k = 0; k < static_cast<int>(length) && mCurrentStepOfNote + k < steps; ++k)
                mParam2.At(mCurrentRow, mCurrentStepOfNote + k) = v;
        }
        repaint();
        NotifyCurrentEditedNote();
        return;
    }
    default:
    {
        if (mOptions.mMultiSelect)
        {
            if (std::make_pair(row, column) == std::make_pair(mTouchedRow, mTouchedStep) && mMode != kRubberBand)
            {
                NotifyCurrentEditedNote();
                return;
            }
            mMode = kRubberBand;
            const int fromRow = std::clamp(mTouchedRow, 0, rows - 1);
            const int fromStep = std::clamp(mTouchedStep, 0, steps - 1);
            mBandStep = std::min(fromStep, column);
            mBandSteps = std::abs(fromStep - column) + 1;
            mBandRow = std::min(fromRow, row);
            mBandRows = std::abs(fromRow - row) + 1;
            SelectNotesInRange(mBandStep, mBandRow, mBandSteps, mBandRows);
        }
        else if (mOptions.mFreeDraw)
        {
            mMode = kFreeDraw;
            AddNote(row, column);
            mCurrentRow = row;
            mCurrentStepOfNote = column;
            UpdateModelFromView();
        }
        else
        {
            NotifyCurrentEditedNote();
            return;
        }
        break;
    }
    }
    NotifyCurrentEditedNote();
    repaint();
}

void PianoRoll::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (mNotes.Empty())
        return;
    std::vector<float> lengths;
    if (mOptions.mMultiSelect)
        for (const auto& [r, s] : mSelection)
            lengths.push_back(mNotes.At(r, s));
    const bool alt = event.mods.isAltDown();
    switch (mMode)
    {
    case kResizeStart:
        if (!mOptions.mNotesResizing)
            break;
        if (!mSelection.empty())
            for (auto& [r, s] : mSelection)
            {
                if (!MoveNoteStart(r, s, s + mStepOffset))
                    mStepOffset = 0;
                s += mStepOffset;
            }
        else
            MoveNoteStart(mCurrentRow, mCurrentStepOfNote, mCurrentStepOfNote + mStepOffset);
        break;
    case kResizeEnd:
    {
        if (!mOptions.mNotesResizing)
            break;
        const float delta = mCurrentLength - mLengthAtPress;
        if (!mSelection.empty())
        {
            for (std::size_t i = 0; i < mSelection.size(); ++i)
            {
                const auto [r, s] = mSelection[i];
                const float length = i < lengths.size() ? lengths[i] : 0.0f;
                if (mOptions.mHalfSteps)
                    SetNoteEndInHalfSteps(r, s, static_cast<float>(s) + length + delta - 1.0f);
                else
                    SetNoteEnd(r, s, s + static_cast<int>(std::trunc(length + delta)) - 1);
            }
        }
        else if (mOptions.mHalfSteps)
            SetNoteEndInHalfSteps(mCurrentRow, mCurrentStepOfNote,
                                  static_cast<float>(mCurrentStepOfNote) + mCurrentLength - 1.0f);
        else
            SetNoteEnd(mCurrentRow, mCurrentStepOfNote,
                       mCurrentStepOfNote + static_cast<int>(std::trunc(mCurrentLength)) - 1);
        break;
    }
    case kMove:
        if (!mSelection.empty())
        {
            for (std::size_t i = 0; i < mSelection.size(); ++i)
            {
                auto& [r, s] = mSelection[i];
                const int targetRow = std::min(static_cast<int>(mRows) - 1, r + mRowOffset);
                const int targetStep = s + mStepOffset;
                MoveNote(r, s, targetRow, targetStep, alt, i < lengths.size() ? lengths[i] : 0.0f);
                r = targetRow;
                s = targetStep;
            }
        }
        else
            MoveNote(mCurrentRow, mCurrentStepOfNote, std::min(static_cast<int>(mRows) - 1, mCurrentRow + mRowOffset),
                     mCurrentStepOfNote + mStepOffset, alt, 0.0f);
        break;
    case kRubberBand:
        repaint();
        break;
    default:
        break;
    }
    if (IsRollPopupClick(event.mods) && mOptions.mStepEdit)
    {
        RemoveNote(mCurrentRow, mCurrentStepOfNote, true);
    }
    else if (mOptions.mStepEdit && mMode == kIdle)
    {
        AddNote(mCurrentRow, mCurrentStepOfNote);
        if (mEditFlag)
        {
            const int start = FindNoteStart(mCurrentRow, mCurrentStepOfNote);
            mEditedRow = start >= 0 ? mCurrentRow : -1;
            mEditedStep = start;
        }
    }
    if (!mOptions.mShowSelectedStep)
        ClearCurrentNote();
    if (mOptions.mMultiSelect)
    {
        mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), std::make_pair(-1, -1)), mSelection.end());
        if (!mSelection.empty())
        {
            ClearCurrentNote();
            mCurrentRow = mSelection.front().first;
            mCurrentStepOfNote = mSelection.front().second;
            mLengthAtPress = mCurrentLength = mNotes.At(mCurrentRow, mCurrentStepOfNote);
        }
    }
    mParam1AtStart = mParam2AtStart = -1.0f;
    mTouchedRow = mTouchedStep = -1;
    if (mMode == kRubberBand)
        mMode = kIdle;
    UpdateModelFromView();
    NotifyCurrentEditedNote();
    repaint();
}

bool PianoRoll::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == 'A' && key.getModifiers().isCtrlDown() && mOptions.mSelectAll)
    {
        SelectNotesInRange(0, 0, static_cast<int>(mSteps), static_cast<int>(mRows));
        return false;
    }
    if (key.getKeyCode() == juce::KeyPress::deleteKey && mOptions.mDeleteKey)
    {
        if (mSelection.empty())
        {
            if (mCurrentRow == -1 && mCurrentStepOfNote == -1)
                return false;
            RemoveNote(mCurrentRow, mCurrentStepOfNote, true);
        }
        else
        {
            for (const auto& [r, s] : mSelection)
                RemoveNote(r, s, false);
            mSelection.clear();
            ClearCurrentNote();
        }
        UpdateModelFromView();
        repaint();
        return true;
    }
    // Return and Escape still reach the component's listeners.
    return SmartComponent::keyPressed(key);
}

// ------------------------------------------------------------------ drawing

void PianoRoll::DrawNote(juce::Graphics& g, const juce::String& text, juce::Justification justification, float x,
                         float y, float length, float cellW, float rowH, float param2)
{
    const float width = (length - 0.05f) * cellW;
    if (mOptions.mParam2AsVelocity)
        g.setColour(GetNoteColour(param2));
    g.fillRect(juce::Rectangle<float>(x, y + 0.025f * rowH, width, 0.95f * rowH));
    if (mOptions.mShowParamInStep && IsBound(kParam1State) && text.isNotEmpty())
    {
        g.setColour(ADrawable::GetTextPart().GetColour());
        g.setFont(ADrawable::GetTextPart().GetFont());
        g.drawText(text, static_cast<int>(x + 0.1f * cellW), static_cast<int>(y + 0.025f * rowH),
                   static_cast<int>(0.8f * width), static_cast<int>(0.95f * rowH), justification, true);
    }
    g.setColour(mOptions.mSteps);
}

void PianoRoll::PaintBackground(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (mRows == 0 || mSteps == 0 || mNotes.Empty())
        return;
    const float cellW = w / static_cast<float>(mSteps);
    const float rowH = h / static_cast<float>(mRows);
    if (mSteps >= 4)
    {
        const std::uint32_t beats = mSteps / 4;
        const float beatW = w / static_cast<float>(beats);
        const auto rowColour = [this](std::uint32_t beat, std::uint32_t row) {
            juce::Colour colour = (beat % 2 == 1) ? mOptions.mBgLight : mOptions.mBgDark;
            if (mOptions.mColourKeyRows)
            {
                const std::uint32_t n = row + static_cast<std::uint32_t>(mOptions.mColourKeyRowsOffset);
                const std::uint32_t pitchClass = 11 - (n % 12);
                if (pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10)
                    colour = juce::Colour(static_cast<juce::uint8>(colour.getRed() * 0.8333333f),
                                          static_cast<juce::uint8>(colour.getGreen() * 0.8333333f),
                                          static_cast<juce::uint8>(colour.getBlue() * 0.8333333f), colour.getAlpha());
            }
            return colour;
        };
        // Each beat's column in runs of rows of one colour: one rectangle a run.
        for (std::uint32_t b = 0; b < beats; ++b)
            for (std::uint32_t first = 0; first < mRows;)
            {
                const juce::Colour colour = rowColour(b, first);
                std::uint32_t end = first + 1;
                while (end < mRows && rowColour(b, end) == colour)
                    ++end;
                g.setColour(colour);
                g.fillRect(juce::Rectangle<float>(static_cast<float>(b) * beatW, static_cast<float>(first) * rowH,
                                                  beatW, static_cast<float>(end - first) * rowH));
                first = end;
            }
    }
    g.setColour(mOptions.mLines);
    if (h > 0.0f)
        for (std::uint32_t i = 0; i < mSteps; ++i)
            g.fillRect(juce::Rectangle<float>(std::trunc(static_cast<float>(i) * cellW + 0.5f), 0.0f, 1.0f, h));
    if (w > 0.0f)
        for (std::uint32_t i = 0; i < mRows; ++i)
            g.fillRect(juce::Rectangle<float>(0.0f, std::trunc(static_cast<float>(i) * rowH + 0.5f), w, 1.0f));
    g.setColour(mOptions.mSteps);
    const bool param1 = IsBound(kParam1State) && !mParam1.Empty();
    const bool param2 = IsBound(kParam2State) && !mParam2.Empty();
    for (std::uint32_t r = 0; r < mRows; ++r)
        for (std::uint32_t s = 0; s < mSteps; ++s)
        {
            const float length = mNotes.At(static_cast<int>(r), static_cast<int>(s));
            if (length <= 0.0f)
                continue;
            juce::String text;
            juce::Justification justification = juce::Justification::topLeft;
            if (mOptions.mShowParamInStep && param1)
            {
                const float value = mParam1.At(static_cast<int>(r), static_cast<int>(s));
                if (mOptions.mParam1AsNote)
                {
                    const auto k = std::clamp(
                        static_cast<int>(std::round(value * static_cast<float>(GetParam1NoteRange()))), 0, 127);
                    text = MidiNoteName(k);
                }
                else
                {
                    const ui::IParameterController* controller = GetParamController(kParam1State);
                    const MappingTools::PotardMapping mapping =
                        controller != nullptr ? controller->GetMapping() : MappingTools::PotardMapping{};
                    const long rounded = std::lround(mapping.GetValue(std::clamp(value, 0.0f, 1.0f)));
                    if (rounded == 0)
                        continue;
                    text = juce::String(static_cast<std::uint32_t>(rounded));
                    justification = juce::Justification::centred;
                }
            }
            DrawNote(g, text, justification, w * static_cast<float>(s) / static_cast<float>(mSteps),
                     h * static_cast<float>(r) / static_cast<float>(mRows), length, cellW, rowH,
                     param2 ? mParam2.At(static_cast<int>(r), static_cast<int>(s)) : 1.0f);
        }
    if (mOptions.mStepEdit && mCurrentLength > 0.0f)
    {
        g.setColour(mOptions.mEditedNote);
        if (mOptions.mMultiSelect && !mSelection.empty())
        {
            for (const auto& [r, s] : mSelection)
                g.drawRect(juce::Rectangle<float>(
                               w * static_cast<float>(s + mStepOffset) / static_cast<float>(mSteps),
                               h * static_cast<float>(r + mRowOffset) / static_cast<float>(mRows) + 0.025f * rowH,
                               (mNotes.At(r, s) + mCurrentLength - mLengthAtPress - 0.05f) * cellW, 0.95f * rowH),
                           1.0f);
        }
        else
        {
            const int row = std::clamp(mCurrentRow + mRowOffset, 0, static_cast<int>(mRows) - 1);
            const int step = std::clamp(mCurrentStepOfNote + mStepOffset, 0, static_cast<int>(mSteps) - 1);
            g.drawRect(juce::Rectangle<float>(w * static_cast<float>(step) / static_cast<float>(mSteps),
                                              h * static_cast<float>(row) / static_cast<float>(mRows) + 0.025f * rowH,
                                              (mCurrentLength - 0.05f) * cellW, 0.95f * rowH),
                       1.0f);
        }
    }
    for (std::uint32_t i = 0; i < mRows; ++i)
    {
        const float top = static_cast<float>(i) * rowH;
        const float bottom = static_cast<float>(i + 1) * rowH;
        float xEnd = std::trunc(mTrackLengths[i] * cellW);
        if (static_cast<int>(xEnd) == getWidth())
            xEnd -= 1.0f;
        if (top < bottom)
        {
            g.setColour(mOptions.mTrackLength);
            g.fillRect(juce::Rectangle<float>(xEnd, top, 1.0f, bottom - top));
        }
        g.setColour(mOptions.mInactive);
        g.fillRect(juce::Rectangle<float>(xEnd + 1.0f, top, (w - 1.0f) - xEnd, rowH));
        if (mRunning && top < bottom)
        {
            g.setColour(mOptions.mPlayback);
            const float x = std::trunc(mCurrentSteps[i] * cellW + 0.5f) + std::trunc(mInStep[i] * cellW);
            g.fillRect(juce::Rectangle<float>(x, top, 1.0f, bottom - top));
        }
    }
    if (!mOn)
    {
        g.setColour(mOptions.mInactive);
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, w, h));
    }
    if (mMode == kRubberBand)
    {
        g.setColour(juce::Colours::white);
        g.drawRect(juce::Rectangle<float>(w * static_cast<float>(mBandStep) / static_cast<float>(mSteps),
                                          h * static_cast<float>(mBandRow) / static_cast<float>(mRows),
                                          static_cast<float>(mBandSteps) * cellW, static_cast<float>(mBandRows) * rowH),
                   2.0f);
    }
    if (mOptions.mMultiSelect)
    {
        g.setColour(mOptions.mEditedNote);
        for (const auto& [r, s] : mSelection)
            g.drawRect(juce::Rectangle<float>(w * static_cast<float>(s) / static_cast<float>(mSteps),
                                              h * static_cast<float>(r) / static_cast<float>(mRows) + 0.025f * rowH,
                                              (mNotes.At(r, s) - 0.05f) * cellW, 0.95f * rowH),
                       1.0f);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
