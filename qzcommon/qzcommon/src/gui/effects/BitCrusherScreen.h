#pragma once
// "bitcrusherscreen": one period of a sine as the bit crusher renders it,
// held in steps along x (the downsampling) and quantised along y (the bit
// depth), shaded between the wave and the centre line. A vertical drag
// edits the bit depth, a horizontal one the downsampling.

#include "qzcommon/src/gui/effects/IFXScreen.h"

#include "PotardMapping.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class BitCrusherScreen : public IFXScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kBitDepthView,
        kBitDepthControl,
        kDownSampleView,
        kDownSampleControl
    };
    enum Slot : std::size_t
    {
        kBitDepth,
        kDownSample,
        kLineThickness,
        kPrettyAlpha
    };
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    BitCrusherScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParametersAttributes& declared);

    /** "default-bitdepth-mapping", "default-downsample-mapping" (the
        screen's own mappings, 16 to 1.5 steps and 1 to 80 pixels, instead of
        the controls' parameters'), "line-thickness", "pretty-alpha-amount";
        padding 0.05 x 0.1. */
    void SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetHorizontalDragParamIndex() const override { return kDownSampleControl; }
    int GetVerticalDragParamIndex() const override { return kBitDepthControl; }

    const std::vector<float>& GetWave() const { return mWave; }

protected:
    void DrawUnderlay(const ScreenState& state) override { DrawCentreLine(state); }
    void DrawFillCover(const ScreenState& state) override { DrawCentreShade(state, state.Value(kPrettyAlpha)); }

private:
    /** A mapping chosen once: the control parameter's, or the linear one given. */
    struct Mapping
    {
        bool mOwn = true;
        float mFrom = 0.0f, mTo = 1.0f;
        MappingTools::PotardMapping mCopied;
        float Map(float normalised) const;
    };

    Mapping mBitDepthMapping{true, 16.0f, 1.5f, {}};
    Mapping mDownSampleMapping{true, 1.0f, 80.0f, {}};
    std::vector<float> mWave;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
