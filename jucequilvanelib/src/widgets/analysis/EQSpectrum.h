#pragma once
// "eq_spectrum": a spectrum with the response of the filter or equaliser
// that shapes that sound drawn over it, and control points to drag. Four
// modes: "feedback" draws response curves the engine publishes as data
// blocks; "force-eq" computes a low shelf, bell and high shelf from nine
// parameters; "force-filter" a low-pass and high-pass pair from four;
// "simple-hp-lp" draws a band-pass outline from a high-pass and a low-pass
// frequency. A drag of a point is one host edit of its parameters from press
// to release. The curves and points reach the render thread as one
// published frame.

#include "widgets/analysis/Spectrum.h"

#include <array>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
enum class EQSpectrumMode : int
{
    Feedback = 0,
    ForceEq = 1,
    ForceFilter = 2,
    SimpleHpLp = 3
};

class EQSpectrum : public Spectrum
{
public:
    /** The nine values of the equaliser, in their own units (Hz, dB) and, for
        the curves and the bell's Q, as normalised values. */
    struct EqValues
    {
        float lowFrequency = 100.0f, lowGain = 0.0f, lowCurve = 0.0f;
        float bellFrequency = 1000.0f, bellGain = 0.0f, bellQ = 0.5f;
        float highFrequency = 8000.0f, highGain = 0.0f, highCurve = 0.0f;
    };
    /** The low-pass and high-pass pair: frequencies in Hz, resonances
        normalised, and whether each filter runs. */
    struct FilterValues
    {
        float lowPass = 20000.0f, lowPassResonance = 0.0f;
        float highPass = 20.0f, highPassResonance = 0.0f;
        bool lowPassOn = true, highPassOn = true;
    };
    /** The response in dB at each frequency (0 Hz for the points past the list). */
    static void EqResponse(const EqValues& values, const std::vector<float>& frequencies, std::vector<float>& out);
    static void FilterResponse(const FilterValues& values, const std::vector<float>& frequencies,
                               std::vector<float>& out);

    EQSpectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               std::vector<unsigned>&& paramIds, std::size_t streamCount, EQSpectrumMode mode, std::size_t filters);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** A colour that moves from `from` to `target` over `steps` drawn frames;
        `current` is the colour drawn. `step` is -1 while no fade runs. */
    struct ColourFade
    {
        juce::Colour from, current, target;
        int steps = 1;
        int step = -1;
        /** 1: quadratic ease-in (progress squared); any other: linear. */
        int easing = 0;

        bool Runs() const { return step != -1; }
        /** One drawn frame: `current` moves on; the last step ends the fade at the target. */
        void Advance();
        /** A fade from where the colour is now towards `colour` (nothing when it is the target already). */
        void TowardsColour(juce::Colour colour);
        /** The colour at once, without a fade. */
        void Settle(juce::Colour colour);
    };

    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& id,
                               DeclarativeUI::SShared& shared, std::size_t streamCount) override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    EQSpectrumMode GetMode() const { return mMode; }
    /** Control point b in drawing coordinates (y upwards from the bottom edge). */
    juce::Point<float> GetControlPointPosition(int band) const;
    int GetControlPointCount() const;
    const std::vector<float>& GetResponse(std::size_t filter) const { return mFilterResponses[filter]; }
    bool IsFilterActive(std::size_t filter) const { return mFilterActive[filter] != 0; }
    bool IsFilterShown(std::size_t filter) const { return mFilterShown[filter] != 0; }
    std::pair<float, float> GetFilterDbRange() const { return {mFilterMinDb, mFilterMaxDb}; }
    juce::Colour GetFilterColour(std::size_t filter) const { return mFilterColours[filter]; }
    juce::Colour GetControlPointsColour() const { return mControlPointsColour; }
    juce::Colour GetSelectedPointBorderColour() const { return mSelectedPointBorderColour; }
    const ColourFade& GetFilterFade(std::size_t filter) const { return mFilterFades[filter]; }
    const ColourFade& GetFillFade() const { return mFillFade; }
    juce::Colour GetFillColour() const { return mFillColour; }
    const std::vector<std::pair<std::size_t, std::size_t>>& GetFillPairs() const { return mFillPairs; }
    /** Whether the curve (or the fill of pair p) is drawn with the next frame. */
    bool IsCurveDrawn(std::size_t filter) const;
    bool IsFillDrawn(std::size_t pair) const;
    /** One frame of the running fades of the curves and fills that are drawn
        (the widget's timer runs it once a pull period). */
    void AdvanceFades();
    /** Simple-hp-lp with a chosen point: the chosen frequency's line ("%.0f"
        and its unit); every other case no line. */
    void FillTooltipEntries(std::vector<TooltipEntry>& entries) override;
    /** Simple-hp-lp with a chosen point: the chosen frequency's name and value text. */
    void FillDescriptionEntries(std::vector<TooltipEntry>& entries) override;
    int GetEditedBand() const { return mEditedBand; }
    /** Rebuilds a computed response that a change made stale. */
    void RefreshResponse();

protected:
    /** "DisplayFilter" (filter from 1, show: a shown curve fades in, a hidden
        one goes at once), "SetFilterMindB", "SetFilterMaxdB",
        "FillBetweenFilters" ("a,b" from 1, on), "SetFillBetweenFiltersColor",
        "SetFilterColor" (colour, filter from 1), "SetControlPointsColor" and
        "SetFilterControlSelectedPointBorderColor"; a colour is a hexadecimal
        ARGB text (one that does not parse gives transparent white); a new
        colour fades in. A filter number out of range changes nothing. */
    bool RegisterSlotImpl(const std::string& name) override;
    void timerCallback() override;
    void ApplyWidth() override;
    /** The spectrum, then the curves, fills, outline and points over it. */
    void DrawPicture() override;
    void CollectPictureState(std::vector<std::uint32_t>& state) override;

private:
    struct Layers
    {
        std::vector<std::vector<float>> mResponses;
        std::vector<char> mDrawn;
        /** The colours of the curves and of the fills, as their fades stand. */
        std::vector<juce::Colour> mColours;
        juce::Colour mFillColour;
        std::vector<std::pair<std::size_t, std::size_t>> mFillPairs;
        std::vector<char> mFillDrawn;
        std::vector<juce::Point<float>> mPoints;
        std::vector<char> mHovered;
        int mSelected = -1;
        float mHighPass = 0.0f, mLowPass = 0.0f;
        int mWidth = 0, mHeight = 0;
        /** Moves with every publication. */
        std::uint32_t mSerial = 0;
    };

    /** The entry of band b's frequency parameter, and of its gain/resonance (or -1). */
    int FrequencyEntry(int band) const;
    int LevelEntry(int band) const;
    int ThirdEntry(int band) const;
    float PlainValue(int entry) const;
    float NormalisedOf(int entry, float plain) const;
    int HitTest(juce::Point<int> mouse) const;
    bool IsUnder(int band, juce::Point<int> mouse) const;
    void BeginGesture(int band);
    void EndGesture();
    void Perform(int entry, float value);
    void Reset(int entry);
    void PublishLayers();

    EQSpectrumMode mMode;
    std::size_t mFirstOwn;
    std::size_t mFilterCount;
    int mPointCountEntry = -1;
    int mEditedBandEntry = -1;
    std::vector<std::vector<float>> mFilterResponses;
    std::vector<char> mFilterActive, mFilterShown;
    std::vector<juce::Colour> mFilterColours;
    std::vector<float> mFilterThickness;
    std::vector<std::pair<std::size_t, std::size_t>> mFillPairs;
    juce::Colour mFillColour{0xFFFFE4C4u};
    std::vector<ColourFade> mFilterFades;
    ColourFade mFillFade;
    float mFilterMinDb = -30.0f, mFilterMaxDb = 20.0f;
    juce::Colour mLegendColour{0xFFFFE4C4u};
    juce::Colour mControlPointsColour{0xFFFFFFFFu};
    juce::Colour mSelectedPointFillColour{0xFF555555u}, mSelectedPointBorderColour{0xFF555555u};
    bool mRightClickControl = false;
    bool mSimpleCircleStyle = false;
    bool mResetFrequency = true;
    bool mResponseDirty = false;
    juce::Point<int> mDragOffset;
    juce::Point<int> mLastMouse{-1, -1};
    int mDraggedPoint = -1;
    int mEditedBand = -1;
    /** The entries whose host edit the drag holds open. */
    std::vector<int> mGesture;

    PublishedFrame<Layers> mLayers{[](Layers&) {}};
    std::uint32_t mLayersPublished = 0;
    /** Render thread only. */
    std::vector<juce::Point<float>> mCurvePoints;
    std::vector<float> mStrip;
};
} // namespace Quilvane::JuceQuilvaneLib
