#include "qz11common/src/gui/ChordPresetSelector.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <bitset>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kChordPresetSelectorSource = "qzcommon/qz11common/src/gui/ChordPresetSelector";

// Rows of 25 characters, the last one bit 0 (the root).
const char* const kTwoOctaves[11] = {
    "0000000000001000000000001", "0000010000001000010000001", "0000010100001000010100001", "0000010001001000010001001",
    "0010010001000010010001001", "0010010000100000010001001", "0010010100100010000101001", "0000010010001000010010001",
    "0100010010001100010010001", "0100010000100000010010001", "0100010100100100000110001"};
const char* const kOneOctave[11] = {
    "0000000000001000000000001", "0000000000000000010000001", "0000000000000000010100001", "0000000000000000010001001",
    "0000000000000010010001001", "0000000000100010010001001", "0000000100100010010001001", "0000000000000000010010001",
    "0000000000000100010010001", "0000000000100100010010001", "0000001000100100010010001"};

int BitCount(std::uint32_t mask)
{
    return static_cast<int>(std::bitset<32>(mask).count());
}
} // namespace

const std::vector<std::string>& ChordPresetSelector::ExpectedParams()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made = {"ChordSelected", "PresetLoading", "ChordPresetLocked"};
        for (std::size_t n = 1; n <= kNotes; ++n)
            made.push_back("ChordNote" + std::to_string(n));
        return made;
    }();
    return names;
}

std::unique_ptr<ChordPresetSelector> ChordPresetSelector::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const bool oneOctave = XMLUtils::GetBoolAttribute("one-octave-only", element, style, shared, false);
    const int limit = XMLUtils::GetIntAttributeMax("max-voices-limit", element, style, shared, 25, 25);
    if (limit < 0)
        throw CException("ChordPresetSelector " + name + " : max-voices-limit " + std::to_string(limit) +
                             " is negative",
                         kChordPresetSelectorSource, __LINE__);
    return std::make_unique<ChordPresetSelector>(name, shared.mParamGenerator, declared,
                                                 static_cast<std::uint8_t>(limit), oneOctave);
}

ChordPresetSelector::ChordPresetSelector(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const DeclarativeUI::ParametersAttributes& declared, std::uint8_t maxVoices,
                                         bool oneOctaveOnly)
    : ISmartComponentListener(name), IViewControlledWithParamList(generator, declared, ExpectedParams(), nullptr),
      mMaxVoices(maxVoices), mOneOctaveOnly(oneOctaveOnly)
{
    for (std::size_t row = 0; row < 11; ++row)
    {
        mTwoOctaveChords[row] = static_cast<std::uint32_t>(std::bitset<25>(kTwoOctaves[row]).to_ulong());
        mOneOctaveChords[row] = static_cast<std::uint32_t>(std::bitset<25>(kOneOctave[row]).to_ulong());
    }
    const auto require = [this, &name](std::size_t position) {
        RequireParameter("ChordPresetSelector " + name + " (" + ExpectedParams()[position] + ")", position);
    };
    require(kChordSelected);
    require(kPresetLoading);
    const int first = GetRoleParamId(kFirstNote);
    for (std::size_t n = 0; n < kNotes; ++n)
    {
        require(kFirstNote + n);
        // A parameter id turns back into its note by its distance from the first.
        if (GetRoleParamId(kFirstNote + n) != first + static_cast<int>(n))
            throw CException("ChordPresetSelector " + name + " : ChordNote" + std::to_string(n + 1) +
                                 " does not follow ChordNote" + std::to_string(n) + " (the note ids must follow " +
                                 "each other)",
                             kChordPresetSelectorSource, __LINE__);
    }
    // With the user chord chosen, the notes are that chord: an editor opened
    // on them keeps them instead of writing the root alone over them.
    if (ChordIndex() == kUserChord)
        CaptureUserChord(false);
}

std::uint32_t ChordPresetSelector::GetTableChord(std::size_t row) const
{
    return (mOneOctaveOnly ? mOneOctaveChords : mTwoOctaveChords)[row];
}

bool ChordPresetSelector::IsLocked() const
{
    const DeclarativeUI::IParameterController* lock = GetParamController(kPresetLocked);
    return lock != nullptr && lock->GetDiscreteIndex() != 0;
}

int ChordPresetSelector::ChordIndex() const
{
    const DeclarativeUI::IParameterController* chord = GetParamController(kChordSelected);
    return chord != nullptr ? chord->GetDiscreteIndex() : kUserChord;
}

float ChordPresetSelector::NoteValue(std::size_t note) const
{
    return GetRoleValue(kFirstNote + note);
}

void ChordPresetSelector::WriteNote(std::size_t note, bool on)
{
    // A note already in that state is left alone: no edit reaches the host.
    if ((NoteValue(note) > 0.5f) == on)
        return;
    SetParamValue(kFirstNote + note, on ? 1.0f : 0.0f);
}

void ChordPresetSelector::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("Chord selector parameter change", [this, index] {
        if (index < 0)
            return;
        const auto position = static_cast<std::size_t>(index);
        if (position == kPresetLoading)
            PresetLoaded();
        else if (position == kChordSelected)
            ApplyChord();
        else if (position >= kFirstNote && position < kFirstNote + kNotes)
            NoteChanged(position - kFirstNote);
    });
}

void ChordPresetSelector::ApplyChord()
{
    const DeclarativeUI::IParameterController* chord = GetParamController(kChordSelected);
    if (chord == nullptr || (chord->IsChangeInProgress() && !IsLocked()))
        return;
    const int index = chord->GetDiscreteIndex();
    // A choice past the table and the user chord names no chord.
    if (index < 0 || index > kUserChord)
        return;
    const std::uint32_t mask = index == kUserChord ? mUserChord : GetTableChord(static_cast<std::size_t>(index));
    int on = 0;
    for (std::size_t i = 0; i < kNotes; ++i)
    {
        const bool note = ((mask >> i) & 1u) != 0 && on < mMaxVoices;
        WriteNote(i, note);
        if (note)
            ++on;
    }
}

void ChordPresetSelector::NoteChanged(std::size_t note)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(kFirstNote + note);
    const bool bulk = controller != nullptr && controller->IsChangeInProgress();
    if (ChordIndex() == kUserChord)
    {
        const std::uint32_t bit = 1u << note;
        const bool on = NoteValue(note) > 0.5f;
        const bool wasOn = (mUserChord & bit) != 0;
        // At the limit a further note is refused; switching one off, or a
        // note of the chord staying on, is accepted.
        if (on && !wasOn && BitCount(mUserChord) >= mMaxVoices)
        {
            if (!bulk)
                WriteNote(note, false);
            return;
        }
        mUserChord = on ? (mUserChord | bit) : (mUserChord & ~bit);
        return;
    }
    if (!bulk)
    {
        const DeclarativeUI::IParameterController* chord = GetParamController(kChordSelected);
        const int count = chord != nullptr ? chord->GetNbDiscreteValues() : 1;
        SetParamValue(kChordSelected,
                      count <= 1 ? 0.0f : static_cast<float>(kUserChord) / static_cast<float>(count - 1));
    }
    CaptureUserChord(!bulk);
}

void ChordPresetSelector::PresetLoaded()
{
    const DeclarativeUI::IParameterController* loading = GetParamController(kPresetLoading);
    if (loading != nullptr && loading->IsChangeInProgress())
        return;
    if (ChordIndex() != kUserChord || IsLocked())
        return;
    CaptureUserChord(true);
}

void ChordPresetSelector::CaptureUserChord(bool writeRefused)
{
    mUserChord = 0;
    for (std::size_t i = 0; i < kNotes; ++i)
    {
        const bool on = NoteValue(i) > 0.5f;
        if (BitCount(mUserChord) < mMaxVoices)
        {
            if (on)
                mUserChord |= 1u << i;
        }
        else if (on && writeRefused)
            WriteNote(i, false);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
