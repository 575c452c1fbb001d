#pragma once
// "velocityroll": the velocity editor beside the float piano roll. A 128-row
// roll over the same per-step float parameters that draws no notes itself:
// every note slot of every step has a fader slider child named
// <roll>_Slider_S<step>_I<slot>. The roll shows a slider while its slot holds
// a note, widens it to the note's length, colours it by the velocity and
// borders the selected ones; a press, drag and release on one selected slider
// moves the other selected sliders by the same offset. "CurentNoteChanged"
// and "SetEditedNote" keep the selection in step with the piano roll.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/sequencers/PianoRollWithFloatParams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ISlider;

class VelocityRollWithFloatParams : public PianoRoll, public DeclarativeUI::ISmartComponentListener
{
public:
    using ParamsIdx = PianoRollWithFloatParams::ParamsIdx;

    /** Creation function of "velocityroll"; throws CException. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Throws CException when one of the first nine positions has no parameter. */
    VelocityRollWithFloatParams(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                const DeclarativeUI::ParametersAttributes& declared,
                                const std::vector<std::string>& expectedNames, std::uint32_t rows, std::uint32_t steps,
                                std::uint32_t slots, SOptions options, ParamsIdx positions);
    ~VelocityRollWithFloatParams() override;

    /** Collects the S x K sliders; throws CException "Missing sliders" when one is absent. */
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;
    /** Writes the track length only: notes and velocities are the sliders' own. */
    void UpdateModelFromView() override;
    juce::Colour GetNoteColour(float param2) const override;

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** Shows or hides slider x (step x / K, slot x mod K) and sets its colour and width. */
    void UpdateSlider(std::size_t x);

    const ParamsIdx& GetPositions() const { return mParamsIdx; }
    /** The selected sliders as (step, slot), in selection order. */
    const std::vector<std::pair<int, int>>& GetSliderSelection() const { return mSliderSelection; }
    ISlider* GetSlider(int step, int slot) const;

private:
    std::optional<float> Read(unsigned position) const;
    std::optional<int> ReadIndex(unsigned position) const;
    int FindSlider(const DeclarativeUI::SmartComponent* component) const;
    void ClearSliderSelection();
    void SelectSlider(int step, int slot);
    void SetEditedNote(int step, int slot);
    void Forward(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event, bool up);

    std::vector<ISlider*> mSliders;
    DeclarativeUI::SignalOf<void(int, int)> mNoteChangedSignal;
    std::vector<std::pair<int, int>> mSliderSelection;
    bool mForwarding = false;
    std::vector<juce::Point<float>> mDragStartPoints;
    ParamsIdx mParamsIdx;
    std::uint32_t mSlots;
};
} // namespace Quilvane::JuceQuilvaneLib
