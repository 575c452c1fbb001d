#pragma once
// Keeps a chord's 25 note switches (note n: n - 1 semitones above the root)
// and its chord choice consistent: choosing one of the eleven table chords
// writes its notes, choosing the user chord writes the remembered one, a note
// edit under a table chord makes the notes the user chord, and a preset load
// takes the user chord from the notes again. Never more notes than the voice
// limit are on: the surplus, counted upwards from the root, is switched off.
// An action of the GUI XML ("chordpresetselector"): no component.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib
{
class ChordPresetSelector : public DeclarativeUI::ISmartComponentListener,
                            public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr std::size_t kNotes = 25;
    static constexpr int kUserChord = 11;
    enum Position : std::size_t
    {
        kChordSelected = 0,
        kPresetLoading = 1,
        kPresetLocked = 2,
        kFirstNote = 3
    };

    /** "ChordSelected", "PresetLoading", "ChordPresetLocked", "ChordNote1".."ChordNote25". */
    static const std::vector<std::string>& ExpectedParams();
    /** Reads "one-octave-only" and "max-voices-limit" (0 to 25). Throws
        CException for a limit out of range, a missing required parameter or
        note parameters whose ids do not follow each other. */
    static std::unique_ptr<ChordPresetSelector> CreateFromXml(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared);

    ChordPresetSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParametersAttributes& declared, std::uint8_t maxVoices,
                        bool oneOctaveOnly);

    void OnClick(DeclarativeUI::SmartComponent* /*component*/) override {}
    void UpdateViewFromModel(int index) override;

    /** The interval mask of a table row (bit i: i semitones above the root). */
    std::uint32_t GetTableChord(std::size_t row) const;
    std::uint32_t GetUserChord() const { return mUserChord; }
    std::uint8_t GetMaxVoices() const { return mMaxVoices; }

private:
    void ApplyChord();
    void NoteChanged(std::size_t note);
    void PresetLoaded();
    void CaptureUserChord(bool writeRefused);
    bool IsLocked() const;
    int ChordIndex() const;
    float NoteValue(std::size_t note) const;
    void WriteNote(std::size_t note, bool on);

    std::uint8_t mMaxVoices;
    bool mOneOctaveOnly;
    std::array<std::uint32_t, 11> mTwoOctaveChords{};
    std::array<std::uint32_t, 11> mOneOctaveChords{};
    std::uint32_t mUserChord = 1;
};
} // namespace Quilvane::JuceQuilvaneLib
