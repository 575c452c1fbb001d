#pragma once
// "compressorscreen": the compressor's static transfer curve, input level
// along x and output level along y (both normalised): straight up to the
// threshold, then flatter by the ratio, lifted by the make-up gain when it
// is on, with a translucent fill under the curve. A horizontal drag edits
// the threshold, a vertical one the ratio.

#include "qzcommon/src/gui/effects/IFXScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class CompressorScreen : public IFXScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kThresholdView,
        kThresholdControl,
        kRatioView,
        kRatioControl,
        kMakeUp
    };
    enum Slot : std::size_t
    {
        kThreshold,
        kRatio,
        kMakeUpOn,
        kPrettyAlpha
    };
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    CompressorScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParametersAttributes& declared);

    /** "pretty-alpha-amount" (the fill's opacity at the top); padding 0.13 x 0.1. */
    void SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetHorizontalDragParamIndex() const override { return kThresholdControl; }
    int GetVerticalDragParamIndex() const override { return kRatioControl; }

    /** The curve's points (interleaved x, y), built with the geometry. */
    const std::vector<float>& GetCurve() const { return mCurve; }
    /** The output level of an input level (both normalised), make-up applied. */
    static float Transfer(float input, float threshold, float ratio, bool makeUp);

protected:
    void DrawFillCover(const ScreenState& state) override;

private:
    std::vector<float> mCurve;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
