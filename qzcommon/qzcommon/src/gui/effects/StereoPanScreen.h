#pragma once
// "stereopanscreen": a fan opening upwards from the bottom centre of the
// inner area, a sector of an ellipse half the inner width across and the
// inner height tall, whose opening angle shows the width (from a thin wedge
// of 1.8 degrees to a half ellipse), shaded from clear at its apex to a
// light fill along its arc. A vertical drag edits the width.

#include "qzcommon/src/gui/effects/IFXScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class StereoPanScreen : public IFXScreen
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
        kHalfAngle
    };
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    StereoPanScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const DeclarativeUI::ParametersAttributes& declared);

    /** (0.08 x the width, 0.2 x the height), whatever the ratios. */
    juce::Point<float> ComputePadding(float width, float height) const override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetVerticalDragParamIndex() const override { return kControl; }

    /** Half the fan's opening for a width value: pi / 200 at 0, pi / 2 at 1. */
    static float HalfAngle(float value) { return value * 1.5550884f + 0.015707964f; }
    /** The arc's points, from its right end to its left end. */
    const std::vector<float>& GetArc() const { return mArc; }

protected:
    void DrawUnderlay(const ScreenState& state) override;
    void DrawFillCover(const ScreenState& state) override;

private:
    std::vector<float> mArc;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
