#pragma once
// "pianoroll" with "param-type" "float": the step piano roll over one float
// parameter per note attribute. Every step has K note slots, each with its
// Pitch (rows + 1 values, the last one marking an empty slot), Length (128
// values: f means f + 1 steps, or (f + 1) / 2 with half steps) and Velocity,
// and a StepState that says whether the step holds a note. Row r shows pitch
// rows - 1 - r. A parameter change rebuilds the column of its step; an edit
// writes back only the values that changed, the notes of a step to its slots
// by ascending pitch. "CurentNoteChanged" (step, slot) and "SetEditedNote"
// keep it in step with the velocity roll.

#include "widgets/sequencers/PianoRoll.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PianoRollWithFloatParams : public PianoRoll
{
public:
    /** The positions of the parameter groups in the widget's list. */
    struct ParamsIdx
    {
        unsigned isRunning = 0;
        unsigned positionPointerCurrentStep = 1;
        unsigned positionPointerInStep = 2;
        unsigned firstPitch = 3;
        unsigned firstLength = 0;
        unsigned firstVelocity = 0;
        unsigned firstStepState = 0;
        unsigned trackLength = 0;
        unsigned onOff = 0;
        unsigned paramCount = 0;
    };

    /** The expected names of a roll of `steps` steps and `slots` notes a step, and their positions. */
    static std::vector<std::string> ExpectedNames(int steps, int slots);
    static ParamsIdx Positions(unsigned steps, unsigned slots);

    /** What the float-parameter rolls read of their element before they are
        built: the style, the declared parameters, S and K (both clamped at
        0), the construction options. */
    struct ElementSettings
    {
        const rapidxml::xml_node<>* style = nullptr;
        DeclarativeUI::ParametersAttributes declared;
        int steps = 64;
        int slots = 6;
        SOptions options;
        std::uint32_t Steps() const { return static_cast<std::uint32_t>(steps < 0 ? 0 : steps); }
        std::uint32_t Slots() const { return static_cast<std::uint32_t>(slots < 0 ? 0 : slots); }
    };
    static ElementSettings ReadElementSettings(const rapidxml::xml_node<>* element, const std::string& name,
                                               DeclarativeUI::SShared& shared);

    /** The "float" branch of the "pianoroll" creator; throws CException. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Throws CException when one of the first nine positions has no parameter. */
    PianoRollWithFloatParams(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const DeclarativeUI::ParametersAttributes& declared,
                             const std::vector<std::string>& expectedNames, std::uint32_t rows, std::uint32_t steps,
                             std::uint32_t slots, SOptions options, ParamsIdx positions);
    ~PianoRollWithFloatParams() override;

    void UpdateViewFromModel(int index) override;
    void UpdateModelFromView() override;
    void NotifyCurrentEditedNote() override;
    int GetParam1NoteRange() const override { return 128; }
    /** Drags the note's velocity (param2). */
    bool ChangeNoteParam1(int row, int step, float delta) override;
    /** "steps-color" with its saturation scaled by 0.4 + 0.6 x velocity. */
    juce::Colour GetNoteColour(float param2) const override;
    /** Rebuilds column `step` of the grids from its parameters. */
    virtual void UpdateStepFromParams(unsigned step);

    const ParamsIdx& GetPositions() const { return mParamsIdx; }
    std::pair<int, int> GetLinkedNote() const { return mLinkedNote; }
    bool GetPitchReset() const { return mPitchReset; }

private:
    /** The value, or nothing for a position without a parameter. */
    std::optional<float> Read(unsigned position) const;
    std::optional<int> ReadIndex(unsigned position) const;
    /** Writes the value when the position has a parameter and its value differs. */
    void Write(unsigned position, float value);
    void SetEditedNote(int step, int index);
    /** The slot that write-back gives the note of a step on a row: the notes below it. */
    int SlotOfNote(int row, int step) const;
    /** Emits the note of a cell; a negative cell clears the link. */
    void EmitCell(int row, int step);

    DeclarativeUI::SignalOf<void(int, int)> mNoteChangedSignal;
    std::pair<int, int> mLinkedNote{-1, -1};
    ParamsIdx mParamsIdx;
    std::uint32_t mSlots;
    int mPitchValueCount;
    int mBottomRow;
    bool mPitchReset = true;
};
} // namespace Quilvane::JuceQuilvaneLib
