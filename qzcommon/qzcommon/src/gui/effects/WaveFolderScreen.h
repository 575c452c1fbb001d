#pragma once
// "wavefolderscreen": one period of a sine as the wave folder shapes it:
// under an amount of 1 a blend of the clean sine and its unit fold, from 1
// on the sine driven by the amount into the fold table of the chosen type
// (sine, triangle or a sum of harmonics), shaded between the wave and the
// centre line. A vertical drag edits the "FoldControl" parameter.

#include "qzcommon/src/gui/effects/IFXScreen.h"

#include <array>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class WaveFolderScreen : public IFXScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kFoldView,
        kFoldControl,
        kFoldTypeRole
    };
    enum Slot : std::size_t
    {
        kFoldAmount,
        kFoldType,
        kPrettyAlpha
    };
    static constexpr std::size_t kTableSize = 2048;
    /** The fold amount at a normalised "FoldView" of 1. */
    static constexpr float kMostFold = 6.0f;
    static constexpr int kLastType = 2;
    using Table = std::array<float, kTableSize>;

    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    WaveFolderScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParametersAttributes& declared);

    /** "pretty-alpha-amount"; padding 0.05 x 0.1. */
    void SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetVerticalDragParamIndex() const override { return kFoldControl; }

    /** The fold table of a type (0 to 2; others read as the nearest). */
    static const Table& FoldTable(int type);
    /** The folded value of a sine value g at a fold amount. */
    static float Fold(const Table& table, float g, float amount);

    const std::vector<float>& GetWave() const { return mWave; }

protected:
    void DrawUnderlay(const ScreenState& state) override { DrawCentreLine(state); }
    void DrawFillCover(const ScreenState& state) override { DrawCentreShade(state, state.Value(kPrettyAlpha)); }

private:
    std::vector<float> mWave;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
