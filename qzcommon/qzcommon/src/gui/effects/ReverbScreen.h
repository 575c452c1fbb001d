#pragma once
// "reverbscreen": the reverb's decay envelope, a rise at the inner area's
// left edge and an exponential fall whose length follows the decay and
// whose curvature follows the size, over a fill whose strength follows the
// damping. A horizontal drag edits the size, a vertical one the decay.

#include "qzcommon/src/gui/effects/IFXScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class ReverbScreen : public IFXScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kSizeRole,
        kDecayView,
        kDecayControl,
        kDampingRole
    };
    enum Slot : std::size_t
    {
        kSize,
        kDecay,
        kDamping
    };
    static const std::vector<std::string>& Roles();
    /** Exactly four declared parameters (one may serve both decay roles). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    ReverbScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const DeclarativeUI::ParametersAttributes& declared);

    /** (0.08 x the width, 0.15 x the height), whatever the ratios. */
    juce::Point<float> ComputePadding(float width, float height) const override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetHorizontalDragParamIndex() const override { return kSizeRole; }
    int GetVerticalDragParamIndex() const override { return kDecayControl; }

    const std::vector<float>& GetEnvelope() const { return mEnvelope; }

protected:
    void DrawFillCover(const ScreenState& state) override;

private:
    std::vector<float> mEnvelope;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
