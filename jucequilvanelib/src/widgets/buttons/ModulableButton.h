#pragma once
// An on/off button that is also a destination of the modulation manager.
// Entry 0 is its own on/off parameter, entry 1 the on/off modulation amount
// of the selected source, entry 2 (optional) a four-state feedback (0 Off,
// 1 Assigned Off, 2 Assigned On, 3 On) telling that an assign source drives
// it. In modulation mode a click toggles the amount instead of the value and
// the button shows the amount with an overlay colour ("HasModulation").

#include "DeclarativeUI/Signals.h"
#include "widgets/buttons/ButtonControlled.h"
#include "widgets/common/ModulationManagerDest.h"
#include "DeclarativeUI/TooltipEntry.h"

#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ModulableButton : public ButtonControlled, public ModulationManagerDest
{
public:
    ModulableButton(const std::string& name, bool isToggle, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<unsigned>& paramIds);
    ~ModulableButton() override;

    /** "modbutton": two or three parameters, "mod-color", "img-assigned-on"
        and "img-assigned-off"; throws CException for a wrong parameter set. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                        DeclarativeUI::SShared& shared);

    int GetAmountEntryIndex() const override { return 1; }
    float GetNeutralAmount() const override { return 0.0f; }
    void SetModulationMode(bool on) override;
    bool IsInModulationMode() const { return mModulationMode; }
    int GetFeedbackState() const { return mFeedbackState; }
    juce::Colour GetModColour() const { return mModColour; }

    /** The tooltip lines: the button's parameter ("On"/"Off" while an assign
        source drives it), and in modulation mode the amount's state. */
    void FillTooltipEntries(std::vector<TooltipEntry>& entries) override;

    void UpdateViewFromModel(int index) override;
    /** Also takes the feedback parameter's state. */
    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

protected:
    /** Only the button's own entry takes its state's value. */
    std::size_t GetValueEntryCount() const override { return 1; }

private:
    float AmountValue() const;
    void ToggleAmount();
    void UpdateEnablement();

    bool mModulationMode = false;
    bool mHasFeedbackParam = false;
    juce::Colour mModColour{0xFFE88723u};
    DeclarativeUI::SignalOf<void(int)> mHasModulationSignal;
    int mFeedbackState = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
