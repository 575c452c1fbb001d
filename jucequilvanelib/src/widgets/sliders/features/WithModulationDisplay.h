#pragma once
// A slider that is a modulation destination. While the modulation manager
// shows a source on it, the slider draws, instead of its own value, the range
// over which the source moves it (from the value over the amount) and a drag
// edits the amount (titled "mod-amount"), with sticky zones at zero amount
// and where the range reaches the ends. "HasModulation" tells whether an
// active, non-zero amount is shown. The feedback display stays underneath.

#include "widgets/common/ModulationManagerDest.h"
#include "widgets/sliders/features/WithFeedback.h"

#include "DeclarativeUI/SignalType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class WithModulationDisplay : public WithFeedback, public ModulationManagerDest
{
public:
    void Paint(juce::Graphics& g);
    void UpdateViewFromModel(int index);
    void FillTooltipEntries(std::vector<TooltipEntry>& entries);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);
    float GetDragSensitivity(const juce::MouseEvent& event, int paramId) const;
    DraggedValue ComputeDraggedValue(int paramId, float start, float delta);

    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    /** Throws CException when no parameter is titled "mod-amount". */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);

    // The modulation manager's face: the amount entry, the activation entry
    // and the assigned entry it rebinds, the destination index, the neutral
    // amount and the display switch.
    int GetAmountEntryIndex() const override { return mAmountParamIdx; }
    int GetSecondAmountEntryIndex() const override { return mActivatedParamIdx; }
    int GetThirdAmountEntryIndex() const override { return mAssignedParamIdx; }
    void OnRegistered(int destinationIndex) override { SetDestIdx(static_cast<std::uint64_t>(destinationIndex)); }
    float GetNeutralAmount() const override { return 0.5f; }
    void SetModulationMode(bool on) override { SetModulationShown(on); }

    /** Shows or hides the modulation range (never hides under "mod-assign-always-on"). */
    void SetModulationShown(bool on);
    /** The destination's index: with "use-dest-index-as-feedback-offset" it
        moves the feedback window to its block; it selects the assigned byte. */
    void SetDestIdx(std::uint64_t index);
    /** The start of the drawn range: the current parameter's value. */
    float GetBaseValue() const;
    /** The drawn length of a scaled amount. */
    float GetDisplayedAmount(float amount) const { return amount; }
    /** 2a - 1 of the amount parameter's value a, negated under "mod-reverse". */
    float GetAmount() const;

    juce::Colour mModColour{0xFFE88723u};
    juce::Colour mInactiveColour{0xFFA0A0A0u};
    juce::Colour mNoAmountColour{0xFFA0A0A0u};
    juce::Colour mModHoverColour{0x00FFFFFFu};
    int mAmountClick = 0;
    int mBaseClick = 1;
    bool mModReverse = false;
    bool mShowEmptyAmount = false;
    bool mDestIndexAsFeedbackOffset = false;
    float mRangeMultiplier = 1.0f;
    float mDeadZone = 0.075f;
    int mAmountParamIdx = 0;
    int mActivatedParamIdx = 0;
    bool mModulationShown = false;
    bool mBipolarAmount = false;
    bool mAlwaysOn = false;
    DeclarativeUI::SignalOf<void(int)> mHasModulation;
    float mLastAmount = 0.5f;
    bool mLastActive = false;
    bool mShowSliderWhenAssigning = false;

private:
    /** The view's display mode for the current modulation and feedback states. */
    void UpdateDisplayState();
    bool IsModulationActive() const;
};
} // namespace Quilvane::JuceQuilvaneLib
