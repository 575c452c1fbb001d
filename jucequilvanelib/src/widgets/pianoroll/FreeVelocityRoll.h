#pragma once
// The free piano roll's velocity lane ("freevelocityroll"): under a roll and
// over the same beats, every note is a stem as high as its velocity with a
// head at its start. Clicking heads or dragging a box selects notes, a
// vertical drag changes the velocities of the selection; the lane mirrors its
// hover and its intermediate states into the roll, writes the roll's data
// parameter when a gesture ends and reports the selection's velocity span.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/pianoroll/FreePianoRollNotes.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
template <std::size_t Capacity>
class FreeVelocityRoll : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlled,
                         public FreePianoRollListener<Capacity>
{
public:
    using NoteList = FreePianoRollNoteList<Capacity>;

    struct Look
    {
        juce::Colour mBgDark{0xFF4C4C4Cu}, mBgLight{0xFF545454u}, mInactive{0xFF404040u}, mLines{0xFF404040u},
            mNotes{0xFF202020u}, mHoveredNote{0xFFFFFFFFu}, mEditedNote{0xFFFFFFFFu}, mTrackLength{0xFFFFFFFFu},
            mPlaybackLine{0xFFFF4040u}, mPrettyAlpha{0xFFFFFFFFu}, mSelectedPrettyAlpha{0xFFFFFFFFu};
        bool mDrawCircle = true;
        bool mPrettyAlphaOn = false;
        float mPrettyAlphaAmount = 0.1f;
        float mNotesHeight = 20.0f;
    };

    FreeVelocityRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<unsigned>& params, int trackMax, std::string rollName, Look look);

    /** "freevelocityroll"; a track maximum below 1 is refused (CException). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The note whose head is under (x, y), pixels; -1 for none. */
    int FindNoteAt(float x, float y) const;
    juce::Colour GetNoteColour(float x) const;
    const NoteList& GetCommitted() const { return mCommitted; }

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void PaintBackground(juce::Graphics& g) override;
    void LayoutChildren() override { repaint(); }
    void UpdateViewFromModel(int index) override;
    void NotesChanged(const NoteList& notes) override;
    void RangeChanged(const float* range) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    float BeatWidth() const;
    void Publish(const NoteList& notes);
    void Broadcast(float start, float end);
    void ReportSpan(const NoteList& notes);
    void Commit();
    void DrawNote(juce::Graphics& g, const FreePianoRollNote& note, bool hovered) const;
    void RepaintStrip(float beats);

    int mTrackMax;
    std::string mRollName;
    Look mLook;
    bool mPlaying = false;
    float mPlayPosition = 0.0f;
    int mTrackLength = 0;
    bool mEditing = false;
    NoteList mCommitted;
    NoteList mWorking;
    bool mBoxSelection = false;
    float mPress[2] = {0.0f, 0.0f};
    float mPressY = 0.0f;
    float mBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mRange[2] = {0.0f, 0.0f};
    DeclarativeUI::SignalOf<void(int, int)> mSelectedVelocityRange;
};

extern template class FreeVelocityRoll<kFreePianoRollNotes>;
} // namespace Quilvane::JuceQuilvaneLib
