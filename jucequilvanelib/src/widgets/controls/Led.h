#pragma once
// An indicator lamp bound to one parameter: its brightness follows the
// normalised value. Without an "image" it draws a disc ("bg-color") whose
// inner part lights up in "fg-color"; with one, the image faded by the value.
// Nothing is painted before the first parameter notification.

#include "DeclarativeUI/Signals.h"
#include "widgets/common/DrawnControl.h"

namespace Quilvane::JuceQuilvaneLib
{
class Led : public DrawnControl, public DeclarativeUI::IViewControlled
{
public:
    Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
        const std::vector<unsigned>& paramIds);
    ~Led() override;

    /** "led": "param" and "image"; throws CException for an image it cannot find. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    bool HasValue() const { return mHasValue; }
    /** The inner disc's alpha for a value: 0 at or below 0, 255 at or above 1. */
    static juce::uint8 InnerAlpha(float value);

protected:
    /** "ParameterValueChanged" (double). */
    bool RegisterSignalImpl(const std::string& name) override;

private:
    bool mHasValue = false;
    std::unique_ptr<DeclarativeUI::SignalOf<void(double)>> mValueChanged;
};
} // namespace Quilvane::JuceQuilvaneLib
