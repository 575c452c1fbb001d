#pragma once
// "delayscreen": a delay's echoes as a row of bars above a centre line (the
// first channel) and a mirrored row below it (the second). The delay time
// sets how many bars show, the feedback how slowly they fall, the stereo
// spread spaces the second row wider, in ping-pong mode the stereo width
// weakens every other bar, and the low-pass frequency sets their opacity.
// A horizontal drag edits the time (the synced one while sync is on), a
// vertical one the feedback.

#include "qzcommon/src/gui/effects/EchoTimeScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class DelayScreen : public EchoTimeScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kFeedbackView = kSyncRole + 1,
        kFeedbackControl,
        kLPFreq,
        kStereoSpreadRole,
        kStereoWidthRole,
        kPingpong
    };
    enum Slot : std::size_t
    {
        kFeedback = kFirstOwnSlot,
        kLowPass,
        kStereoSpread,
        kStereoWidth,
        kPingPong
    };
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    DelayScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const DeclarativeUI::ParametersAttributes& declared);

    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetVerticalDragParamIndex() const override { return kFeedbackControl; }

    /** The bars as (x, height) pairs. */
    const std::vector<float>& GetUpperRow() const { return mUpperRow; }
    const std::vector<float>& GetLowerRow() const { return mLowerRow; }
    /** The bars' count (the most: the synced time's value count + 1, else 10). */
    static float BarCount(const ScreenState& state) { return EchoCount(state); }
    static float BarWidth(const ScreenState& state);
    /** The height of the echo at x of a screen that wide. */
    static float Decay(const ScreenState& state, float x);

protected:
    void DrawUnderlay(const ScreenState& state) override;
    void DrawOutline(const ScreenState&) override {}
    void DrawOverlay(const ScreenState& state) override;

private:
    std::vector<float> mUpperRow;
    std::vector<float> mLowerRow;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
