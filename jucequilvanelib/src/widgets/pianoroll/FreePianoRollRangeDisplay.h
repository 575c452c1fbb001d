#pragma once
// The free piano roll's range strip ("freepianoroll-rangedisplay"): a thin,
// passive strip along a roll, over the same beats, that shows the roll's
// selection range widened over the selected notes, a short bar over each
// selected note, or the cursor when the range is empty.

#include "DeclarativeUI/SmartComponent.h"
#include "widgets/pianoroll/FreePianoRollNotes.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
template <std::size_t Capacity>
class FreePianoRollRangeDisplay : public DeclarativeUI::SmartComponent, public FreePianoRollListener<Capacity>
{
public:
    FreePianoRollRangeDisplay(const std::string& name, int trackMax, std::string rollName);

    /** "freepianoroll-rangedisplay"; a track maximum below 1 is refused (CException). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** Follows the roll of the "free-piano-roll" name when there is one. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void PaintBackground(juce::Graphics& g) override;
    void LayoutChildren() override { repaint(); }

    void NotesChanged(const FreePianoRollNoteList<Capacity>& notes) override;
    void RangeChanged(const float* range) override;

private:
    FreePianoRollNoteList<Capacity> mNotes;
    int mTrackMax;
    std::string mRollName;
    float mRange[2] = {0.0f, 0.0f};
    float mRangeHeight = 20.0f, mSelectedHeight = 4.0f, mCursorHeight = 20.0f, mCursorWidth = 10.0f;
    juce::Colour mRangeColour{0x33FFFFFFu}, mSelectedColour{0xFFFFFFFFu}, mCursorColour{0xFFFFFFFFu};
};

extern template class FreePianoRollRangeDisplay<kFreePianoRollNotes>;
} // namespace Quilvane::JuceQuilvaneLib
