#pragma once
// A read-only strip of the 128 MIDI keys that marks the playable range of the
// current multi-sample (its first run of playable notes) with a band, a bar,
// two edges and the two end notes' names, shifted by the coarse keyboard
// offset, and fills the keys that are held down. The zone the part played
// last (its record from the engine) tints its white keys and marks its root
// key. With nothing playable (no instrument loaded) it shows the keys alone.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** The note's name from the bundle's note-name table: "C-2" for 0, "C3" for 60, "G8" for 127. */
std::string NoteName(int note);

class MultiSampleKbdRange : public DrawnSmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static const std::vector<std::string>& ExpectedParams();
    /** Semitones by the offset parameter's value index. */
    static const std::array<int, 13>& OffsetTable();

    static std::unique_ptr<MultiSampleKbdRange> CreateFromXml(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared);

    MultiSampleKbdRange(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<unsigned>& paramIds);
    ~MultiSampleKbdRange() override;

    void UpdateViewFromModel(int index) override;
    void LayoutChildren() override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    /** Whether any note is playable: without, no range is marked. */
    bool HasRange() const { return mHasRange; }
    int GetLowNote() const { return mLowNote; }
    int GetHighNote() const { return mHighNote; }
    int GetKeyboardOffset() const { return mKeyboardOffset; }
    /** Where the low and the high end's names are written: each centred on
        its edge, or, where the two would meet, each on the outer side of its
        edge; both inside the strip. */
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> GetRangeLabels() const;
    bool IsPressed(int note) const { return mPressed[static_cast<std::size_t>(note)]; }
    const juce::Rectangle<float>& GetKeyRect(int note) const { return mKeys[static_cast<std::size_t>(note)]; }
    /** The keys of the zone the part played last and its root key (as
        shifted), each -1 before any: tinted and marked on the keys. */
    int GetZoneLow() const { return mZoneLow; }
    int GetZoneHigh() const { return mZoneHigh; }
    int GetZoneRoot() const { return mZoneRoot; }

    juce::Colour mWhiteKey{0xFFFFFFFFu};
    juce::Colour mBlackKey{0xFF000000u};
    juce::Colour mZoneColour{0xFFF0A040u};
    float mRangeBoxSize = 0.0f;

private:
    float BorderThickness() const;
    void UpdateRange();

    int mKeyboardOffset = 0;
    std::array<juce::Rectangle<float>, 128> mKeys{};
    std::uint8_t mLowNote = 0;
    std::uint8_t mHighNote = 0;
    bool mHasRange = false;
    int mZoneLow = -1;
    int mZoneHigh = -1;
    int mZoneRoot = -1;
    std::array<bool, 128> mPressed{};
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
