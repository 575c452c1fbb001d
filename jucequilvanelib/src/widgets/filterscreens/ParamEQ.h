#pragma once
// "param-eq": the fixed five-band equaliser (low shelf, three bells, high
// shelf) drawn as the magnitude response of its digital sections at 44.1 kHz
// over 12 Hz to 20 kHz and -30 to +30 dB, with one handle per band. A drag
// moves a band's frequency and gain; a Ctrl or right drag a bell's Q; a
// double click resets the gain. The paths are rebuilt on parameter changes,
// drags and layout; painting (2-D, message thread) only draws them.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/pointers/DraggablePoint.h"

#include <rapidxml/rapidxml.hpp>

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

class ParamEQ : public DeclarativeUI::SmartComponent,
                public DeclarativeUI::IViewControlled,
                public DraggablePoint::Owner
{
public:
    static constexpr std::size_t kBandCount = 5;
    static constexpr std::size_t kRequiredIds = 18;
    static constexpr int kMinFreq = 12;
    static constexpr int kMaxFreq = 20000;
    static constexpr int kDbRange = 30;

    struct Attributes
    {
        juce::Colour mColour{0x00000000u};
        int mPointSize = 10;
        int mDbLines = 2;
        int mFreqLines = 1;
        bool mDrawGrid = true;
        bool mDrawGlow = false;
        bool mInvertedQ = false;
    };

    ParamEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
            const std::vector<unsigned>& ids, const Attributes& attributes);
    ~ParamEQ() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override { mInitialHeight = getHeight(); }
    void LayoutChildren() override;
    void resized() override { LayoutChildren(); }
    void paint(juce::Graphics& g) override { PaintBackground(g); }
    void PaintBackground(juce::Graphics& g) override;

    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void SelectBand(std::size_t index, bool notify);

    // The axis and value conversions (pure).
    /** Hz of a band's normalised frequency (the band's own range applied when it has one). */
    float BandFrequency(std::size_t band, float normalised) const;
    /** The normalised frequency of a band for Hz. */
    float NormalisedFrequency(std::size_t band, float hz) const;
    static float GainDb(float normalised);
    float BellQ(float normalised) const;
    /** The response in dB of the enabled sections at a frequency. */
    double ResponseDb(double hz) const;
    float XOf(float hz) const;
    float YOf(double db) const;
    static std::string FrequencyLabel(float hz);

    const juce::Path& GetCurvePath() const { return mCurvePath; }
    DraggablePoint& GetHandle(std::size_t i) { return *mPoints[i]; }
    std::size_t GetSelectedBand() const { return mSelectedBand; }

private:
    /** The parameter entry of a band's frequency, gain, Q (-1 for a shelf) and enable. */
    static int FreqEntry(std::size_t band) { return band == 0 ? 0 : band == 4 ? 15 : static_cast<int>(4 * band - 1); }
    static int GainEntry(std::size_t band) { return FreqEntry(band) + 1; }
    static int QEntry(std::size_t band) { return band == 0 || band == 4 ? -1 : static_cast<int>(4 * band + 1); }
    static int EnableEntry(std::size_t band) { return band == 0 ? 2 : band == 4 ? 17 : static_cast<int>(4 * band + 2); }
    float Value(int entry, float fallback) const;
    void UpdateBand(std::size_t band);
    void ComputeSections();
    void BuildCurve();
    float Scale() const;
    int PlotW() const { return getWidth() - 1; }
    int PlotH() const { return getHeight() - 1; }

    Attributes mAttributes;
    std::array<float, kBandCount> mFreq{0.0f, 0.5f, 0.5f, 0.5f, 0.7f};
    std::array<float, kBandCount> mGain{0.6f, 0.5f, 0.5f, 0.5f, 0.6f};
    std::array<float, kBandCount> mQ{0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    std::array<int, kBandCount> mEnable{0, 0, 0, 0, 0};
    std::array<std::array<double, 5>, kBandCount> mSections{};
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    int mSelectedBandEntry = -1;
    std::size_t mSelectedBand = 0;
    float mQAtPress = 0.5f;
    juce::Colour mGridColour;
    juce::Path mCurvePath, mFillPath;
    std::array<float, kBandCount> mBandMinFreq{20.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, kBandCount> mBandMaxFreq{20000.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int mInitialHeight = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
