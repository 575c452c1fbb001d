#pragma once
// "drivescreen": one period of a sine amplified by the drive (gain 1 to 2)
// and clipped at full scale, shaded between the wave and the centre line. A
// vertical drag edits the drive.

#include "qzcommon/src/gui/effects/IFXScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class DriveScreen : public IFXScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kView,
        kControl
    };
    enum Slot : std::size_t
    {
        kDrive,
        kLineThickness,
        kPrettyAlpha
    };
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    DriveScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const DeclarativeUI::ParametersAttributes& declared);

    /** "line-thickness", "pretty-alpha-amount"; padding 0.05 x 0.1. */
    void SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetVerticalDragParamIndex() const override { return kControl; }

    const std::vector<float>& GetWave() const { return mWave; }

protected:
    void DrawUnderlay(const ScreenState& state) override { DrawCentreLine(state); }
    void DrawFillCover(const ScreenState& state) override { DrawCentreShade(state, state.Value(kPrettyAlpha)); }

private:
    std::vector<float> mWave;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
