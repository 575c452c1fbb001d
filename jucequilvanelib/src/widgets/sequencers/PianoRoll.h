#pragma once
// "pianoroll": the step piano roll. A grid of rows (one per pitch or track)
// by steps, where a cell holds the length in steps of the note that starts
// there (0: none); two more grids hold each note's param1 and param2. Every
// row is a track with its own length, play position and in-step offset. The
// grids, the track lengths and the play pointer are the sequencer's
// parameters, most of them data blocks of little-endian 32-bit floats
// (rows x steps for the grids, one per row for the per-row values).
//
// The mouse adds (click), removes (right click), moves or copies (Alt at the
// release) notes, drags their edges, a row's track end and the top band of a
// note (param1, or param2 with Shift); with "multi-select" a drag draws a
// rubber band, with "free-draw" it paints one note per step. Every gesture
// ends with the grids written back to their parameters.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI

class PianoRoll : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    /** The parameter slots, in the order of ExpectedNames(). */
    enum Slot : std::size_t
    {
        kIsRunning = 0,
        kCurrentStep,
        kInStep,
        kState,
        kParam1State,
        kParam2State,
        kTrackLength,
        kPolyrhythm,
        kOnOff,
        kSlotCount
    };
    /** What a press and the drag after it do, chosen by the hover test. */
    enum Mode : int
    {
        kIdle = 0,
        kResizeStart,
        kResizeEnd,
        kMove,
        kTrackEnd,
        kParam1Drag,
        kParam2Drag,
        kRubberBand,
        kFreeDraw
    };

    struct SOptions
    {
        /** A release makes the note under the pointer the edited note. */
        bool mEdit = false;
    };

    /** rows x columns values, row-major. */
    struct StateGrid
    {
        std::vector<float> values;
        std::uint32_t rows = 0;
        std::uint32_t columns = 0;
        float At(int row, int step) const { return values[static_cast<std::size_t>(row) * columns + step]; }
        float& At(int row, int step) { return values[static_cast<std::size_t>(row) * columns + step]; }
        bool Empty() const { return values.empty(); }
    };

    struct Options
    {
        juce::Colour mBgDark{0xff4c4c4c};
        juce::Colour mBgLight{0xff545454};
        juce::Colour mInactive{0xff404040};
        juce::Colour mLines{0xff404040};
        juce::Colour mSteps{0xff202020};
        juce::Colour mEditedNote{0xffffffff};
        juce::Colour mTrackLength{0xffffffff};
        juce::Colour mPlayback{0xffff4040};
        bool mStepEdit = true;
        bool mShowParamInStep = false;
        bool mShowSelectedStep = false;
        bool mParam1AsNote = true;
        bool mParam2AsVelocity = false;
        bool mResetParam2 = true;
        float mParam1Default = 0.0f;
        float mParam2Default = 0.0f;
        float mParam1Sensitivity = 0.004f;
        float mParam2Sensitivity = 0.004f;
        bool mColourKeyRows = false;
        int mColourKeyRowsOffset = 0;
        bool mMultiSelect = false;
        bool mFreeDraw = false;
        bool mDragTopStep = true;
        bool mHalfSteps = false;
        int mMaxStepsPerColumn = 0;
        bool mDeleteKey = false;
        bool mSelectAll = false;
        bool mNotesResizing = true;
    };

    /** "IsRunning", "PositionPointerCurrentStep", ... "OnOff". */
    static const std::vector<std::string>& ExpectedNames();

    /** Creation function of "pianoroll" ("param-type" "data"); throws CException. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The construction options of a "pianoroll" element: "edit", read strictly
        (0, false, 1 or true; another text throws CException). */
    static SOptions ReadOptions(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared);
    /** A boolean attribute read strictly, the default when absent. */
    static bool ReadStrictFlag(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               DeclarativeUI::SShared& shared, const char* attribute, bool defaultValue);

    /** Checks the parameters and sizes the grids from their blocks; throws
        CException for a missing mandatory parameter or a block of another size. */
    PianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const DeclarativeUI::ParametersAttributes& declared, std::uint32_t rows, std::uint32_t steps,
              SOptions options);
    ~PianoRoll() override;

    /** Reads the options' attributes (current values as defaults); throws
        CException for free drawing with several notes per step or with
        "multi-select". */
    void SetAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    /** Writes the grids and the track lengths to their parameters. */
    virtual void UpdateModelFromView();
    /** Emits the signals that describe the current note. */
    virtual void NotifyCurrentEditedNote();
    /** How many notes param1 spans. */
    virtual int GetParam1NoteRange() const { return 127; }
    virtual bool ChangeNoteParam1(int row, int step, float delta);
    virtual juce::Colour GetNoteColour(float param2) const;

    void PaintBackground(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void visibilityChanged() override;

    /** The start step of the note of the row that covers the step; -1 when none. */
    int FindNoteStart(int row, int step) const;

    std::uint32_t GetRowCount() const { return mRows; }
    std::uint32_t GetStepCount() const { return mSteps; }
    const StateGrid& GetNoteGrid() const { return mNotes; }
    const StateGrid& GetParam1Grid() const { return mParam1; }
    const StateGrid& GetParam2Grid() const { return mParam2; }
    const std::vector<float>& GetTrackLengths() const { return mTrackLengths; }
    const std::vector<float>& GetCurrentSteps() const { return mCurrentSteps; }
    const std::vector<std::pair<int, int>>& GetSelection() const { return mSelection; }
    const Options& GetOptions() const { return mOptions; }
    int GetMode() const { return mMode; }
    bool IsRunning() const { return mRunning; }
    bool IsOn() const { return mOn; }
    std::pair<int, int> GetEditedNote() const { return {mEditedRow, mEditedStep}; }

protected:
    /** For the subclasses: no parameter checks, no grids. */
    struct ForSubclass
    {
    };
    PianoRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const DeclarativeUI::ParametersAttributes& declared, const std::vector<std::string>& roles,
              std::uint32_t rows, std::uint32_t steps, SOptions options, ForSubclass);

    /** Sizes the grid of a bound data slot to rows x steps zeros after checking
        its block's size. */
    void InitStateGrid(std::size_t slot, StateGrid& grid);
    bool IsBound(std::size_t slot) const { return GetRoleParamId(slot) != DeclarativeUI::kNoParamId; }
    /** Writes the grid as the slot's block. */
    void WriteGrid(std::size_t slot, const StateGrid& grid);
    /** Writes the track lengths to the parameter at that position: the block
        of one float per row, or the first row's length as a discrete value. */
    void WriteTrackLengths(std::size_t position);
    /** The value and the discrete index at a list position; nothing for a
        position without a parameter. */
    std::optional<float> ReadPosition(std::size_t position) const;
    std::optional<int> ReadPositionIndex(std::size_t position) const;
    /** The rolls over one float parameter per note: the three grids at rows x
        steps with no notes, param1 1 and param2 0.8. */
    void ResetFloatRollGrids();
    /** The rolls over one float parameter per note: `position` sets the on/off
        flag (on from 0.5) or every row's track length (index d: d + 1 steps);
        false for any other position. */
    bool UpdateOnOffOrTrackLength(std::size_t position, std::size_t onOff, std::size_t trackLength);
    /** `colour` with its saturation scaled by 0.4 + 0.6 x velocity. */
    static juce::Colour SaturatedByVelocity(juce::Colour colour, float velocity);

    bool AddNote(int row, int step);
    bool RemoveNote(int row, int step, bool updateSelection);
    bool MoveNote(int row, int step, int targetRow, int targetStep, bool copy, float length);
    bool MoveNoteStart(int row, int step, int newStart);
    bool SetNoteEnd(int row, int start, int lastStep);
    bool SetNoteEndInHalfSteps(int row, int start, float end);
    void SelectNotesInRange(int firstStep, int firstRow, int stepCount, int rowCount);
    void UpdateHoverMode(float x, float y);

    std::uint32_t mRows;
    std::uint32_t mSteps;
    StateGrid mNotes;
    StateGrid mParam1;
    StateGrid mParam2;
    std::vector<float> mTrackLengths;
    std::vector<float> mCurrentSteps;
    std::vector<float> mInStep;
    bool mRunning = false;
    bool mOn = true;
    bool mPolyrhythm = false;
    bool mEditFlag = false;
    Options mOptions;

    int mCurrentRow = -1;
    int mCurrentStepOfNote = -1;
    int mStepOffset = 0;
    int mEndOffset = 0;
    int mRowOffset = 0;
    float mLengthAtPress = 0.0f;
    float mCurrentLength = 0.0f;
    int mEditedRow = -1;
    int mEditedStep = -1;
    int mTouchedRow = -1;
    int mTouchedStep = -1;
    std::vector<std::pair<int, int>> mSelection;
    int mBandStep = 0;
    int mBandRow = 0;
    int mBandSteps = 0;
    int mBandRows = 0;
    int mMode = kIdle;
    float mParam1AtStart = -1.0f;
    float mParam2AtStart = -1.0f;
    juce::Point<int> mScreenAtPress;
    /** Set while the widget writes its own parameters: their echo is not read back. */
    bool mWriting = false;

    void ClearCurrentNote();
    bool InGridCell(int row, int step) const { return InGrid(row, step) && !mNotes.Empty(); }

private:
    void Initialize();
    /** The clamped cell of a position: (row, column). */
    std::pair<int, int> CellAt(float x, float y) const;
    float HalfStepAt(float x) const;
    /** The start of the row's note that covers a half-step position; -1 when none. */
    int HalfStepNoteStart(int row, float halfStep) const;
    int NotesStartingIn(int step) const;
    int ColumnLimit() const;
    void ClearCells(int row, int from, int to);
    void MoveParams(int row, int from, int to);
    void DrawNote(juce::Graphics& g, const juce::String& text, juce::Justification justification, float x, float y,
                  float length, float cellW, float rowH, float param2);
    bool InGrid(int row, int step) const
    {
        return row >= 0 && step >= 0 && row < static_cast<int>(mRows) && step < static_cast<int>(mSteps);
    }
    /** The slots' note: the edited note when set, else the last touched cell. */
    std::pair<int, int> SlotTarget() const;

    DeclarativeUI::SignalOf<void(int)> mNoteOnSignal;
    DeclarativeUI::SignalOf<void(double)> mLengthSignal;
    DeclarativeUI::SignalOf<void(double)> mParam1Signal;
    DeclarativeUI::SignalOf<void(double)> mParam2Signal;
    DeclarativeUI::SignalOf<void(const std::string&)> mStepInfoSignal;
    DeclarativeUI::SignalOf<void(int)> mStepChangedSignal;
};
} // namespace Quilvane::JuceQuilvaneLib
