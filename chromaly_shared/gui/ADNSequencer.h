#pragma once
// A step sequencer lane made of child widgets: one bar slider (SoftBar) and
// one background button per step, declared in the GUI XML as children named
// <name>_Step<k> and <name>_Step<k>_Bg. The lane shows the active length
// (steps past it hidden, their backgrounds darker), lights the background of
// the step being played, keeps a draggable length bar at the end of the
// active steps, and turns drags into edits of several steps: painting each
// step passed at the pointer's height, or with Shift moving every step by the
// dragged step's change.
//
// The lane paints through an image of itself and its children (LaneImage),
// repainted only where they changed; the play light moving on copies the kept
// looks of two steps back into it, so that a playing lane paints no child.
//
// Parameters, in order: first length, second length, length selector (0.5 or
// more selects the second length), play position, and an optional fifth. The
// lengths and the play position have as many values as the lane has steps.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Button;
class IUndoSystem;
class SoftBar;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
class ADNSequencer : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlled,
                     public DeclarativeUI::ISmartComponentListener
{
public:
    /** The length bar: a vertical line at the end of the active steps, with
        a handle at its top when asked. */
    class SeqBar : public DeclarativeUI::SmartComponent
    {
    public:
        explicit SeqBar(const std::string& name) : SmartComponent(name) {}
        void SetHandle(bool handle) { mHandle = handle; }
        bool HasHandle() const { return mHandle; }
        void SetFillColour(juce::Colour colour);
        juce::Colour GetFillColour() const { return mFill; }
        void PaintBackground(juce::Graphics& g) override;
        void mouseEnter(const juce::MouseEvent& event) override;

    private:
        bool mHandle = false;
        juce::Colour mFill{0xFFFFFFFFu};
    };

    /** "adn_seq": the "param" declarations, "max-steps" (required), "bar-color"
        (default 0x66FFFFFF), "bar-handle" and "value-color" (the readout's
        text, default white). Edits of one gesture are
        grouped in one transaction of `undo` when it is given. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 IUndoSystem* undo = nullptr);

    /** Throws CException for fewer than four ids, a parameter that is not
        discrete, or a length or play-position parameter whose value count
        is not the step count. */
    ADNSequencer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<unsigned>& paramIds, std::uint64_t maxSteps);
    ~ADNSequencer() override;

    void SetBarColour(juce::Colour colour) { mBarColour = colour; }
    void SetBarHandle(bool handle) { mBarHandle = handle; }
    void SetReadoutColour(juce::Colour colour) { mReadoutColour = colour; }
    void SetUndoSystem(IUndoSystem* undo) { mUndo = undo; }

    /** Finds the steps and their backgrounds (CException when one is
        missing), creates the length bar and reads the length. */
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** Every step back to its parameter's default. */
    void Reset();
    /** Disabled (v > 0): no step active, the bar hidden, no play light. */
    void DisableSeq(int v);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    /** Over a step the lane shows its readout (see GetReadout). */
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    /** Draws the readout over the step it tells of. */
    void paintOverChildren(juce::Graphics& g) override;

    /** The step under the pointer, or the one being dragged, and its value as
        the host shows it ("Step 5: 1.20"); empty when the pointer is away. */
    const std::string& GetReadout() const { return mReadout; }
    /** Where the readout is drawn (empty without one). */
    juce::Rectangle<int> GetReadoutArea() const { return mReadoutArea; }

    std::uint64_t GetMaxSteps() const { return mMaxSteps; }
    std::size_t GetLastActiveStep() const { return mLastActiveStep; }
    std::size_t GetPlayIndex() const { return mPlayIndex; }
    bool IsSecondLengthSelected() const { return mSecondLength; }
    bool IsDisabled() const { return mDisabled; }
    SeqBar* GetBar() const { return mBar.get(); }
    SoftBar* GetStep(std::size_t index) const { return index < mSteps.size() ? mSteps[index] : nullptr; }
    Button* GetBackground(std::size_t index) const
    {
        return index < mBackgrounds.size() ? mBackgrounds[index] : nullptr;
    }
    juce::Colour GetBaseColour() const { return mBaseColour; }
    juce::Colour GetDarkColour() const { return mDarkColour; }

    static constexpr std::size_t kFirstLength = 0;
    static constexpr std::size_t kSecondLength = 1;
    static constexpr std::size_t kLengthSelector = 2;
    static constexpr std::size_t kPlayPosition = 3;

private:
    class LaneImage;

    void UpdateSteps();
    /** Switches a background's play light; the image hears of it as a light change. */
    void SetLight(std::size_t step, bool on);
    void ReadLength(std::size_t entry);
    void UpdatePlayPosition();
    int StepIndexOf(std::size_t entry) const;
    /** The right edge of a step slider in the lane's coordinates. */
    int RightEdgeOf(std::size_t step) const;
    int IndexOfStep(const juce::Component* component) const;
    void SetStepPosition(SoftBar& step, float position);
    float PositionOf(const SoftBar& step) const;
    void StartShiftDrag();
    /** Shows the readout of the step (-1: none) and repaints where it was and is. */
    void ShowReadout(int step);
    void BeginGroup();
    void EndGroup();

    std::unique_ptr<SeqBar> mBar;
    std::vector<Button*> mBackgrounds;
    std::vector<SoftBar*> mSteps;
    std::vector<unsigned> mParamIds;
    std::uint64_t mMaxSteps;
    bool mSecondLength = false;
    std::size_t mLastActiveStep = 0;
    std::size_t mPlayIndex = 0;
    juce::Colour mBaseColour;
    juce::Colour mDarkColour;
    juce::Colour mBarColour{0xFFFFFFFFu};
    bool mBarHandle = false;
    bool mShiftDrag = false;
    std::vector<float> mStartValues;
    SoftBar* mLastPainted = nullptr;
    bool mFiveParams = false;
    bool mDisabled = false;
    IUndoSystem* mUndo = nullptr;
    bool mGroupOpen = false;
    /** The step whose light is being switched, -1 otherwise (read by the image). */
    int mLightStep = -1;
    std::string mReadout;
    juce::Rectangle<int> mReadoutArea;
    juce::Colour mReadoutColour{0xFFFFFFFFu};
    bool mDragging = false;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
