#pragma once
// A strip of 72 small keys (six octaves from a movable lowest octave) showing
// the note each of four arpeggiators plays: the keyboard's own arpeggiator
// ("index") in a colour of its own. "OutOfRangeDown" and "OutOfRangeUp" say
// whether a playing note lies below or above the strip; the slots
// "PreviousOctave" and "NextOctave" move it.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class ArpKeyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr std::uint64_t kNoNote = 128;
    static constexpr int kKeys = 72;

    /** "current-note-1".."4", "enable-arp-1".."4", "solo-arp-1".."4". */
    static const std::vector<std::string>& ExpectedParams();
    /** Throws CException when a current-note parameter is missing or has not
        129 values, and when "index" is above 3. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    ArpKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const DeclarativeUI::ParametersAttributes& declared);
    ~ArpKeyboard() override;

    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;

    void PreviousOctave();
    void NextOctave();

    int GetLowestNote() const { return mLowestNote; }
    std::uint64_t GetCurrentNote(std::size_t arp) const { return mCurrentNotes[arp]; }
    bool IsShown(std::size_t arp) const;
    std::uint64_t GetIndex() const { return mIndex; }
    /** The name of a MIDI note: 0 is "C-2", 60 "C3". */
    static std::string NoteName(int note);

private:
    void EmitRange();

    std::uint64_t mIndex = 0;
    std::array<std::uint64_t, 4> mCurrentNotes{kNoNote, kNoNote, kNoNote, kNoNote};
    std::array<bool, 4> mEnabled{};
    std::array<bool, 4> mSolo{};
    int mLowestNote = 24;
    float mNotePadding = 5.0f;
    juce::Colour mBlackKeyColour{0xFF808080u};
    juce::Colour mWhiteKeyColour{0xFF808080u};
    juce::Colour mPlayingKeyColour{0xFFFFC0CBu};
    juce::Colour mCurrentPlayingKeyColour{0xFFFFC0CBu};
    DeclarativeUI::SignalOf<void(int)> mOutOfRangeDown;
    DeclarativeUI::SignalOf<void(int)> mOutOfRangeUp;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
