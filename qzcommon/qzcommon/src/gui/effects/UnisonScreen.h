#pragma once
// "unison-screen": one bar per voice, spread around the centre as widely as
// the detune asks, the outer bars low and the centre one high, all of them
// full height as the blend rises. A horizontal drag edits the voice count, a
// vertical one the detune.

#include "qzcommon/src/gui/effects/IFXScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class UnisonScreen : public IFXScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kVoicesView,
        kVoicesControl,
        kDetuneView,
        kDetuneControl,
        kBlendView
    };
    enum Slot : std::size_t
    {
        kVoiceCount,
        kDetune,
        kBlend
    };
    static const std::vector<std::string>& Roles();
    /** Exactly the five roles' parameters, in their order. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    UnisonScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const DeclarativeUI::ParametersAttributes& declared);

    /** The screen reads no attributes of its own nor the shared ones. */
    void SetScreenAttributes(const rapidxml::xml_node<>*, const rapidxml::xml_node<>*, DeclarativeUI::SShared&) override
    {
    }
    /** (0.06 x the width, 0.08 x the height). */
    juce::Point<float> ComputePadding(float width, float height) const override;
    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetHorizontalDragParamIndex() const override { return kVoicesControl; }
    int GetVerticalDragParamIndex() const override { return kDetuneControl; }

    /** Each bar's left x and top y. */
    const std::vector<float>& GetBars() const { return mBars; }
    float GetBarWidth() const { return mBarWidth; }
    /** The opacity (0 to 255) at the bars' foot. */
    static float FootAlpha(const ScreenState& state);

protected:
    void DrawOverlay(const ScreenState& state) override;

private:
    std::vector<float> mBars;
    float mBarWidth = 2.0f;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
