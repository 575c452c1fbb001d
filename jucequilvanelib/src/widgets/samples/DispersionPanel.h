#pragma once
// "dispersion_panel": one bipolar value per voice for each of several target
// parameters. The discrete parameter "Dispersion_ParameterSelection" chooses
// the target shown; each target has a data parameter holding one 32-bit float
// per voice. One vertical slider per voice edits the shown target, optional
// LEDs follow per-voice feedback parameters, and three buttons reset the
// voices, export every target to a text file and import one back.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/sliders/IUncontrolledSlider.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}
class Button;
class Combobox;
class DispersionPanel;
class Led;

/** One voice's slider: its value lives in the slider, and every change the
    user makes writes the shown target's whole block. */
class DispersionSlider : public IUncontrolledSlider
{
public:
    DispersionSlider(const std::string& name, DispersionPanel* panel);

    float GetValue() const override { return mValue; }
    void SetValue(float value) override;
    /** Back to 0. */
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    DispersionPanel* mPanel;
};

class DispersionPanel : public DeclarativeUI::SmartComponent,
                        public DeclarativeUI::IViewControlled,
                        public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kSelectionName = "Dispersion_ParameterSelection";

    /** `ids` and `names` are the whole declared list: the selection, the
        targets' data parameters, then (optionally) one LED parameter per
        voice. Throws CException for a missing or non-discrete selection
        parameter, one that is not first, and a list of the wrong length. */
    DispersionPanel(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<unsigned>& ids, std::vector<std::string> names, int voices);
    ~DispersionPanel() override;

    /** "param" (the list above, its titles the parameter names) and the
        required "nb-voices". Throws CException for a missing or non-discrete
        selection parameter, a list of the wrong length and a missing,
        negative or too large voice count. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    /** Any bound parameter changed: the sliders show the shown target. */
    void UpdateViewFromModel(int index) override;
    /** The three buttons. */
    void OnClick(DeclarativeUI::SmartComponent* component) override;

    /** A slider's value changed: writes the shown target's block (not while
        the sliders are being loaded). */
    void OnSliderChanged();

    /** Writes one line per target, "Name : v1, v2" with six decimals;
        false when the file cannot be written. */
    bool ExportTo(const std::string& path) const;
    /** Reads lines written by ExportTo and writes the blocks of the targets
        they name. A line with a value that is not a number in -1 .. 1, or
        more values than voices, refuses the whole file with a logged error
        naming the file and line: then nothing is written. A value that
        reads as the six-decimal text of the current one keeps the current
        value exactly, and a block that comes back unchanged is not written
        again. False when the file is refused or cannot be read. */
    bool ImportFrom(const std::string& path);

    /** The target shown: the selection parameter's index (-1 without one). */
    int GetShownTarget() const;
    int GetTargetCount() const { return static_cast<int>(mTargetCount); }
    std::size_t GetVoiceCount() const { return mSliders.size(); }
    DispersionSlider* GetSlider(std::size_t voice) const;
    Led* GetLed(std::size_t voice) const;
    Button* GetResetButton() const { return mResetButton.get(); }
    Button* GetExportButton() const { return mExportButton.get(); }
    Button* GetImportButton() const { return mImportButton.get(); }
    Combobox* GetSelectionCombobox() const { return mSelectionCombobox.get(); }
    /** The floats of a target's block. */
    std::vector<float> ReadBlock(int target) const;

private:
    void WriteBlock(int target, const std::vector<float>& block);
    std::vector<juce::Component*> OwnChildren() const;

    std::vector<unsigned> mParamIds;
    std::vector<std::string> mParamNames;
    std::int64_t mTargetCount = 0;
    std::vector<std::unique_ptr<DispersionSlider>> mSliders;
    std::vector<std::unique_ptr<Led>> mLeds;
    std::unique_ptr<Combobox> mSelectionCombobox;
    std::unique_ptr<Button> mResetButton;
    std::unique_ptr<Button> mExportButton;
    std::unique_ptr<Button> mImportButton;
    bool mLoading = false;
};

void RegisterDispersionPanel(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
