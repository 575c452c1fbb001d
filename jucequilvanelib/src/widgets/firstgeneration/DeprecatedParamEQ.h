#pragma once
// "param-eq" of the first-generation layouts: the response of a four-band
// equaliser (low shelf, two peaks with a Q, high shelf) drawn on a logarithmic
// frequency axis from its 14 band parameters, with one pin a switched-on band.
// Dragging a pin sets the band's frequency and gain; dragging with the popup
// modifier sets the Q of a middle band. The response is for display only,
// computed at 44,100 Hz.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class DeprecatedParamEQ : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kParamCount = 14;
    static constexpr double kSampleRate = 44100.0;

    struct Options
    {
        juce::Colour colour{0x00000000u};
        int pointSize = 10;
        int minFreq = 12;
        int maxFreq = 20000;
        int dBLines = 2;
        int freqLines = 11;
        bool drawGrid = true;
        bool drawGlow = false;
        std::array<int, 4> bandMinFreq{-1, -1, -1, -1};
        std::array<int, 4> bandMaxFreq{-1, -1, -1, -1};
        juce::Image pinImage;
    };

    /** Refuses, naming the element, a parameter list that is not 14 long, only
        one of "min-freq" and "max-freq", a "min-freq" that is not positive, a
        "max-freq" below twice "min-freq", "dB-lines" below 1 with the grid, and a
        "pin-image" that cannot be loaded. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    DeprecatedParamEQ(const std::string& name, const Options& options,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& ids);
    ~DeprecatedParamEQ() override;

    /** Reads every band from the parameters and rebuilds the curve. */
    void UpdateViewFromModel(int paramId) override;
    /** Keeps the height the line widths and pins scale from; refuses a zero height. */
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    /** The frequency in Hz of band `band` (0 to 3) at its current value. */
    double BandFrequency(int band) const;
    /** The band's gain in dB, from -20 to +20. */
    double BandGainDb(int band) const;
    /** The Q of a middle band (1 or 2). */
    double BandQ(int band) const;
    /** The plotted level in dB at `frequency`: the sum over the switched-on bands. */
    double LevelAt(double frequency) const;
    /** The label of a number: one decimal when it has a fraction, "K" from 1000. */
    static std::string LabelText(double value);
    /** The horizontal position of a frequency, and the frequency of a position. */
    int XOfFrequency(double frequency) const;
    double FrequencyOfX(int x) const;

    const juce::Path& GetCurvePath() const { return curvePath; }
    const juce::Path& GetFillPath() const { return fillPath; }
    int GetSelectedBand() const { return selectedBand; }
    int GetTopMargin() const { return topMargin; }
    int GetPlotHeight() const { return getHeight() - bottomMargin - topMargin; }
    int GetPlotWidth() const { return getWidth() - leftMargin - rightMargin; }

private:
    double FrequencyOfValue(double value) const;
    double ValueOfFrequency(int band, double frequency) const;
    double YOfLevel(double level) const;
    float Value(std::size_t entry) const;
    /** The entries of a band: frequency, gain, then Q for the middle bands. */
    std::vector<std::size_t> EditedEntries(int band) const;
    void ApplyDrag(const juce::MouseEvent& e, bool popup);
    void Write(std::size_t entry, float value);

    std::vector<unsigned> paramIds;
    std::array<float, 4> bandFrequency{};
    std::array<float, 4> bandGain{};
    std::array<float, 2> bandQ{};
    std::array<int, 4> bandOn{};
    std::array<std::array<double, 5>, 4> coefficients{};
    float qAtMouseDown = 0.0f;
    juce::Colour colour;
    juce::Colour gridColour;
    juce::Path curvePath;
    juce::Path fillPath;
    int selectedBand = -1;
    int pointSize;
    int dBLines;
    int freqLines;
    int dBRange = 40;
    int leftMargin;
    int bottomMargin;
    int rightMargin;
    int topMargin;
    int maxFreq;
    int minFreq;
    bool drawGrid;
    bool drawGlow;
    std::array<int, 4> bandMinFreq;
    std::array<int, 4> bandMaxFreq;
    int referenceHeight = 0;
    int pinSize = 0;
    juce::Image pinImage;
    /** Lowest and highest frequency-table entries of the range, and its ratio. */
    int tableLow = -1;
    int tableHigh = 10;
    int ratio = 1;
};
} // namespace Quilvane::JuceQuilvaneLib
