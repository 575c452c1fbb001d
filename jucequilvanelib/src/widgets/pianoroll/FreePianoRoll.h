#pragma once
// The free piano roll ("freepianoroll"): a grid of pitch rows by beats where
// notes lie at free positions, bound to six parameters (play state, play
// position, the notes' data block, the track length, the scale and the snap
// mode). Every committed edit writes the block to the data parameter and
// tells the companion widgets (its listeners). It edits notes with the
// pointer and the keyboard, offers whole-pattern commands as slots, keeps a
// clipboard of its own and imports Standard MIDI Files.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/pianoroll/FreePianoRollNotes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;

/** The area a roll and its lanes repaint when the track length moves from
    `from` to `to` beats, within `bounds`. */
juce::Rectangle<int> FreeRollTrackLengthArea(int from, int to, float beatWidth, float scale,
                                             juce::Rectangle<int> bounds);

/** What a roll and its lanes draw past their notes: the track end's line, the
    inactive area after it and, while playing, the playback line. */
struct FreeRollTrackEnd
{
    int mTrackLength;
    float mBeatWidth;
    float mScale;
    bool mPlaying;
    float mPlayPosition;
    juce::Colour mLine;
    juce::Colour mInactive;
    juce::Colour mPlaybackLine;

    void Paint(juce::Graphics& g, int width, int height) const;
};

template <std::size_t Capacity>
class FreePianoRoll : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    using NoteList = FreePianoRollNoteList<Capacity>;
    using Listener = FreePianoRollListener<Capacity>;
    static constexpr std::size_t kDataSize = kFreePianoRollDataSize<Capacity>;

    /** Parameter positions in the "param" list. */
    enum Param : std::size_t
    {
        kPlaying = 0,
        kPosition = 1,
        kData = 2,
        kTrackLength = 3,
        kScale = 4,
        kSnapMode = 5
    };
    enum class EditMode
    {
        None = 0,
        ResizeStart = 1,
        ResizeEnd = 2,
        Move = 3,
        BoxSelect = 4,
        ToggleSelect = 5,
        Velocity = 6
    };
    struct Colours
    {
        juce::Colour mBgDark{0xFF4C4C4Cu}, mBgLight{0xFF545454u}, mInactive{0xFF404040u}, mLines{0xFF404040u},
            mNotes{0xFF202020u}, mEditedNote{0xFFFFFFFFu}, mTrackLength{0xFFFFFFFFu}, mPlaybackLine{0xFFFF4040u},
            mCursor{0xFFFFFFFFu};
    };
    struct Geometry
    {
        int mRows = 128;
        int mLowest = 0;
        int mTrackMax = 32;
    };

    FreePianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<unsigned>& params, Geometry geometry, Colours colours);
    ~FreePianoRoll() override;

    /** "freepianoroll": checks the rows, the lowest note, the track maximum and
        the data parameter's size (CException otherwise). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    // ---------------------------------------------------------------- model
    /** Appends a listener and gives it this roll. */
    void AddListener(Listener* listener);
    int SnapToScale(int placed) const;
    /** On the current list. */
    void ResolveOverlaps(std::size_t index);
    /** Snaps every pitch, writes the block, tells the listeners, repaints. */
    void CommitNotes();
    /** The block's bytes from elsewhere: a block of another size is refused
        with a log and the notes stay. */
    void LoadData(const std::string& block);

    const NoteList& GetCommitted() const { return mCommitted; }
    const NoteList& GetCurrent() const { return mWorkingCurrent ? mWorking : mCommitted; }
    /** The range shown: the drag range while it shows, else the selection range. */
    const float* GetDisplayedRange() const { return mShowDragRange ? mDragRange : mRange; }
    const float* GetRange() const { return mRange; }
    int GetTrackLength() const { return mTrackLength; }
    const Geometry& GetGeometry() const { return mGeometry; }
    bool IsWorkingCurrent() const { return mWorkingCurrent; }

    // ---------------------------------------------------------------- commands
    void SelectAll();
    void Copy();
    void Cut();
    void Paste(bool whole);
    void DuplicateSelection();
    void DeleteSelectedNotes();
    void Clear();
    void Legato();
    void ApplyScale();
    void Transpose(int semitones);
    /** Replaces the notes with a Standard MIDI File's (the path as UTF-8);
        a file it cannot use shows an error in the editor's "MessagePopup". */
    void LoadFile(const std::string& path);

    // ---------------------------------------------------------------- companions' access
    /** The current list made the working one (a companion's intermediate
        state): every listener but `except` hears of it; the roll repaints. */
    void PublishWorking(const NoteList& notes, const Listener* except);
    /** The selection range set by a companion; every listener but `except` hears of it. */
    void BroadcastRange(float start, float end, const Listener* except);
    /** A companion's committed list: written to the data parameter (no
        snapping); every listener hears of it. */
    void CommitFromCompanion(const NoteList& notes, const Listener* except);

    // ---------------------------------------------------------------- component
    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void PaintBackground(juce::Graphics& g) override;
    void timerCallback() override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    virtual juce::Colour GetNoteColour(float v) const;

    static constexpr const char* kErrorPrefix = "An error occured when trying to open the file ";

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    struct Nudge
    {
        int mTarget = -1;
        float mFraction = 0.0f;
        bool mOnGrid = false;
        float mTime = 0.0f;
        int mPitch = 0;
        float mLength = 0.0f;
    };

    NoteList& Current() { return mWorkingCurrent ? mWorking : mCommitted; }
    void Normalise(NoteList& list) const;
    void Publish();
    void SendRange(const float* range, const Listener* except = nullptr);
    void SendNotes(const NoteList& list, const Listener* except = nullptr);
    void AdoptWorking(bool takeRange);
    void ClearPress();
    void RebuildNudge();
    void WriteTrackLength(int length);
    void ShowError(const std::string& text);
    void RepaintStrip(float beats);
    float BeatWidth() const;
    float RowHeight() const;
    float TimeAt(float x) const;
    float RowAt(float y) const;
    int PitchAt(float y) const;
    void UpdateHoveredNote(const juce::MouseEvent& event);
    float SnapDelta(float delta, float reference) const;
    bool MoveSelectedNotes(int pitchOffset, float timeOffset);
    void ResizeSelectedNotes(float lengthOffset, bool resolve);
    void Nudging(const juce::KeyPress& key);

    Geometry mGeometry;
    Colours mColours;
    NoteList mCommitted;
    NoteList mWorking;
    NoteList mClipboard;
    NoteList mPreviousWorking;
    float mClipboardSpan = 0.0f;
    bool mWorkingCurrent = false;
    float mRange[2] = {0.0f, 0.0f};
    float mDragRange[2] = {0.0f, 0.0f};
    bool mShowDragRange = false;
    int mScale = 0;
    int mSnapMode = 0;
    bool mPlaying = false;
    float mPlayPosition = 0.0f;
    int mTrackLength = 0;
    std::string mBlock;
    std::vector<Listener*> mListeners;
    DeclarativeUI::SignalOf<void(int)> mHoveredNote;
    DeclarativeUI::SmartComponent* mRootComponent = nullptr;
    IMessagePopup* mPopup = nullptr;

    EditMode mMode = EditMode::None;
    int mHovered = -1;
    float mPressTime = 0.0f;
    float mPressRow = 0.0f;
    float mPressY = 0.0f;
    bool mThresholdPassed = false;
    bool mSnappingOff = false;
    float mBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Nudge mNudge;
};

extern template class FreePianoRoll<kFreePianoRollNotes>;
} // namespace Quilvane::JuceQuilvaneLib
