#pragma once
// "flangerscreen": one period of a sine drawn twice, the second copy shifted
// right by an amount that grows with the delay, and the area between that
// copy and the centre line shaded as strongly as the feedback asks. The wave
// is built only when the size changes: the delay and the feedback only move
// the copies and change the shade. A horizontal drag edits the delay, a
// vertical one the feedback.

#include "qzcommon/src/gui/effects/IFXScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class FlangerScreen : public IFXScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kDelayView,
        kDelayControl,
        kFeedbackView,
        kFeedbackControl
    };
    enum Slot : std::size_t
    {
        kDelay,
        kFeedback,
        kLineThickness
    };
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    FlangerScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const DeclarativeUI::ParametersAttributes& declared);

    /** "line-thickness" (3 by default). */
    void SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared) override;
    /** Padding (0, a tenth of the height); the ratios play no part. */
    juce::Point<float> ComputePadding(float width, float height) const override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetHorizontalDragParamIndex() const override { return kDelayControl; }
    int GetVerticalDragParamIndex() const override { return kFeedbackControl; }

    /** The wave's points, one period over WaveLength pixels from x 0. */
    const std::vector<float>& GetWave() const { return mWave; }
    /** The copies' least and greatest distance: 0.05 and 0.3 of the width. */
    static float MinOffset(const ScreenState& state) { return 0.05f * state.mWidth; }
    static float MaxOffset(const ScreenState& state) { return 0.3f * state.mWidth; }
    static float WaveLength(const ScreenState& state) { return state.mWidth - MaxOffset(state); }
    /** Where the first copy and the shaded second copy start. */
    static float FirstCopyShift(const ScreenState& state);
    static float SecondCopyShift(const ScreenState& state);
    /** The shade's opacity at the inner area's top and bottom. */
    static float ShadeStrength(const ScreenState& state) { return 0.3f * state.Value(kFeedback) + 0.1f; }

protected:
    /** A screen of this picture over another list of roles. */
    FlangerScreen(const std::string& name, const std::vector<std::string>& roles,
                  DeclarativeUI::IParameterControllerGenerator* generator,
                  const DeclarativeUI::ParametersAttributes& declared);
    /** Drawn with the matrix at the second copy, after it; nothing here. */
    virtual void DrawAroundSecondCopy(const ScreenState&) {}

    void DrawUnderlay(const ScreenState& state) override;
    void DrawFillCover(const ScreenState& state) override;
    void DrawOutline(const ScreenState& state) override;

private:
    std::vector<float> mWave;
    /** Render thread: whether the underlay shifted the matrix for the fill. */
    bool mFillShifted = false;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
