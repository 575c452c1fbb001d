#pragma once
// "pianoruler": the note ruler beside a piano-roll view, one row per MIDI
// note, the highest at the top. Its right half is coloured like the keys of
// a keyboard; its left half names the C of every octave and the hovered note
// ("SetHoveredNote"). A vertical drag scrolls the content of the zoomable
// component that "zoomable-comp" names; a horizontal drag zooms that content
// vertically (1 % a pixel, rightwards in, up to "max-zoom" times its declared
// height).

#include "widgets/common/DrawnSmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ZoomableComponent;

class PianoRuler : public DrawnSmartComponent
{
public:
    explicit PianoRuler(const std::string& name);
    ~PianoRuler() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    /** "zoomable-comp", "minimum-midi-note", "nb-notes", "max-zoom",
        "black-keys-color" and "white-keys-color". */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               DeclarativeUI::SShared& shared) override;
    /** Links the zoomable component (CException when it is missing or of another kind). */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    /** Paints its own look: the drawable itself is not painted. */
    void PaintBackground(juce::Graphics& /*g*/) override {}

    /** The label of a note: its pitch class (sharps only) and octave note / 12 - 2. */
    static juce::String NoteName(int note);
    /** The note a row shows (row 0 at the top). */
    int NoteOfRow(int row) const { return mNoteCount + mMinimumNote - 1 - row; }
    int GetHoveredNote() const { return mHoveredNote; }
    ZoomableComponent* GetZoomable() const { return mZoomable; }

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    std::string mZoomableName;
    ZoomableComponent* mZoomable = nullptr;
    std::int32_t mMinimumNote = 0;
    std::int32_t mNoteCount = 128;
    juce::Point<int> mLastDragPosition;
    float mMaxZoom = 4.0f;
    std::int32_t mHoveredNote = -1;
    juce::Colour mWhiteKeysColour{0xffffffff};
    juce::Colour mBlackKeysColour{0xff000000};
};
} // namespace Quilvane::JuceQuilvaneLib
