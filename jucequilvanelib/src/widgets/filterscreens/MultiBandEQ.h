#pragma once
// "multibandeq": the combined magnitude response of the EQ bands declared as
// "band" children (low shelf, high shelf or peak, analog prototypes; or the
// second-order low-, band- and high-pass of the multi-mode filter screen,
// each band's type fixed by its "type" or following its "Mode" parameter
// through the band's "mode-types" list) over a
// logarithmic axis from 10 Hz to 30 kHz and -15 to +15 dB, with one handle
// per band. A left drag moves a band's frequency and gain (a pass band's
// frequency only, its gain shaping nothing; its handle rides the curve), a
// right or Ctrl drag and the wheel its Q, a double click returns its gain to
// 0 dB; pressing a handle makes its band the edited band. The band
// magnitudes are computed per pixel column when a band changes or the size
// does; painting (2-D, on the message thread) only walks the stored curve.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/EditGesture.h"
#include "widgets/pointers/DraggablePoint.h"

#include "PotardMapping.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

/** One band of the multiband EQ: its own binding over the band's parameters. */
class Band : public DeclarativeUI::IViewControlled
{
public:
    enum Type : int
    {
        kLowShelf = 0,
        kHighShelf = 1,
        kPeak = 2,
        kLowPass = 3,
        kBandPass = 4,
        kHighPass = 5
    };
    enum Role : int
    {
        kFreq = 0,
        kGain,
        kQ,
        kActive,
        kFreqControl,
        kMode,
        kRoleCount
    };
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnBandChanged(Band& band, std::size_t index) = 0;
    };

    Band(DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& ids, Owner& owner,
         int type, std::size_t index);

    /** The type of a "type" or "mode-types" text ("LowShelf", "HiShelf",
        "Peak", "LowPass", "BandPass", "HighPass"); -1 for another. */
    static int TypeOfName(const std::string& text);

    void UpdateViewFromModel(int index) override;
    /** Clamps both into their ranges, stores them and writes them back (FreqControl and Gain). */
    void SetFreqAndGain(float frequency, float gain);
    /** Clamps, stores and writes back the frequency alone (FreqControl). */
    void SetFreq(float frequency);
    /** Moves the normalised Q by `delta`; nothing without a Q parameter. */
    void NudgeQ(float delta);
    /** A drag of the handle: its writes from here to EndDrag are one step of the edit history. */
    void BeginDrag(DeclarativeUI::IUIPresetManager* presets);
    void EndDrag() { mGesture.End(); }
    /** The magnitudes at the editor's frequencies; `notify` tells the owner. */
    void Recompute(bool notify);
    void SetFrequencies(const std::vector<float>& frequencies) { mFrequencies = frequencies; }

    /** The prototype's linear magnitude at w = f / fc. */
    static float Magnitude(int type, float w, float gainDb, float q);

    int GetType() const { return mType; }
    float GetFreq() const { return mFreq; }
    float GetGain() const { return mGain; }
    float GetQ() const { return mQ; }
    bool IsActive() const { return mActive; }
    bool HasQ() const { return mRoleIds[kQ] >= 0; }
    /** The shelves and the peak; the pass types' responses do not depend on the gain. */
    bool ShapesWithGain() const { return mType <= kPeak; }
    const std::vector<float>& GetMagnitudes() const { return mMagnitudes; }

    /** The band's parameter entry of a role (-1 when unbound). */
    int mRoleIds[kRoleCount] = {-1, -1, -1, -1, -1, -1};
    MappingTools::PotardMapping mFreqMapping, mGainMapping, mQMapping;
    /** The type of each step of the "Mode" parameter. */
    std::vector<int> mModeTypes;

private:
    /** Clamps and stores the frequency and writes it to FreqControl. */
    void WriteFreq(float frequency);

    Owner& mOwner;
    int mType;
    std::size_t mIndex;
    float mFreq = 1.0f;
    float mGain = 0.0f;
    float mQ = 0.7f;
    bool mActive = true;
    std::vector<float> mFrequencies;
    std::vector<float> mMagnitudes;
    EditGesture mGesture{*this};
};

class MultiBandEQ : public DeclarativeUI::SmartComponent,
                    public DeclarativeUI::IViewControlledWithParamList,
                    public DraggablePoint::Owner,
                    public Band::Owner
{
public:
    enum Role : int
    {
        kEditedBand = 0,
        kScale = 1
    };
    static constexpr float kMinFreq = 10.0f;
    static constexpr float kMaxFreq = 30000.0f;
    static constexpr float kLogSpan = 3.47712135f;
    static constexpr float kMinGain = -15.0f;
    static constexpr float kMaxGain = 15.0f;

    MultiBandEQ(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    ~MultiBandEQ() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void LayoutChildren() override;
    void resized() override { LayoutChildren(); }
    void paint(juce::Graphics& g) override { PaintBackground(g); }
    void PaintBackground(juce::Graphics& g) override;

    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointReleased(DraggablePoint* point, int index, juce::Point<int> position,
                         const juce::MouseEvent& event) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;
    void OnPointWheelMoved(DraggablePoint* point, int index, const juce::MouseEvent& event,
                           const juce::MouseWheelDetails& wheel) override;
    void OnBandChanged(Band& band, std::size_t index) override;

    std::size_t GetBandCount() const { return mBands.size(); }
    Band& GetBand(std::size_t i) { return *mBands[i]; }
    DraggablePoint& GetHandle(std::size_t i) { return *mPoints[i]; }
    const std::vector<float>& GetFrequencies() const { return mFrequencies; }
    /** One y per pixel column (0 at +15 dB, height - 1 at -15 dB). */
    const std::vector<float>& GetCurve() const { return mCurve; }
    const std::vector<std::int64_t>& GetMinorGrid() const { return mMinorGridX; }
    const std::vector<std::int64_t>& GetMajorGrid() const { return mMajorGridX; }
    /** The row of a level in dB. */
    float RowOf(float db) const;

    void SetPointsColour(std::uint32_t argb);
    void SetAlphaColour(std::uint32_t argb)
    {
        mAlphaColour = juce::Colour(argb);
        repaint();
    }

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void Recombine();
    void PlaceHandle(std::size_t i);
    void SelectHandle(int selected);

    /** The band under the pointer: of the handles whose square holds it, the nearest; else `index`. */
    int BandUnder(int index, const juce::MouseEvent& event);

    DeclarativeUI::IUIPresetManager* mPresets = nullptr;
    /** The band a press took and its handle's offset from the pressed one (-1: none). */
    int mDragBand = -1;
    juce::Point<int> mDragOffset;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    float mLastDragY = 0.0f;
    std::vector<std::unique_ptr<Band>> mBands;
    std::vector<float> mFrequencies;
    std::vector<float> mCurve;
    std::vector<std::int64_t> mMinorGridX, mMajorGridX;
    juce::Colour mGridColour{0xFF000000u};
    juce::Colour mAlphaColour{0x00FFFFFFu};
    float mLineThickness = 2.0f;
    float mAlphaAmount = 0.4f;
    /** Builds the curve's path at the scale, its fill and its stroke's outline, and the fill's gradient. */
    void RebuildPaths(float scale);

    /** Message thread: the curve's paths, rebuilt when the curve or the scale changed. */
    juce::Path mPath, mFillPath, mStrokePath;
    juce::ColourGradient mGradient;
    float mPathScale = -1.0f;
    bool mPathsDirty = true;
};
} // namespace Quilvane::JuceQuilvaneLib
