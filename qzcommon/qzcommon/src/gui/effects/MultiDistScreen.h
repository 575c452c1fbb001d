#pragma once
// "multidistscreen": the transfer curve of the multi distortion's chosen
// type, output against input, over an input range that a view gain widens
// and narrows; the curve is scaled so that its largest magnitude touches the
// inner area's edge, and shaded between it and the centre line. A vertical
// drag edits the "Control" parameter.

#include "qzcommon/src/gui/effects/IFXScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class MultiDistScreen : public IFXScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kView,
        kControl,
        kDistoType
    };
    enum Slot : std::size_t
    {
        kZoom,
        kType,
        kPrettyAlpha
    };
    static constexpr int kCurveCount = 16;
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    MultiDistScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const DeclarativeUI::ParametersAttributes& declared);

    /** "pretty-alpha-amount"; padding 0.05 x 0.1. */
    void SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetVerticalDragParamIndex() const override { return kControl; }

    /** The view gain of a "View" value: (24 x - 12.05) dB. */
    static float ZoomOf(float view);
    /** The transfer curve of a type at an input; a type outside 0 to 15 is the plain clip. */
    static float Transfer(int type, float input);
    /** One exponential segment from (x0, y0) to (x1, y1) of curvature k, clamped between y0 and y1. */
    static float Segment(float x, float x0, float y0, float x1, float y1, float k);

    const std::vector<float>& GetCurve() const { return mCurve; }

protected:
    void DrawUnderlay(const ScreenState& state) override { DrawCentreLine(state); }
    void DrawFillCover(const ScreenState& state) override { DrawCentreShade(state, state.Value(kPrettyAlpha)); }

private:
    float mViewValue = -1.0f;
    std::vector<float> mCurve;
    std::vector<float> mValues;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
