#pragma once
// "pitchshiftdelayscreen": a pitch-shifting delay's echoes as a row of dots
// across a horizontal grid. The row climbs or falls with the pitch shift
// (flat at its middle), the dots fade along it as the feedback falls, each
// dot carries a translucent vertical ellipse as tall as the stereo offset,
// and the grid's lines close up towards either end of the pitch range. The
// delay time sets how many dots show, as on the delay screen. A horizontal
// drag edits the time (the synced one while sync is on), a vertical one the
// pitch shift.

#include "qzcommon/src/gui/effects/EchoTimeScreen.h"

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class PitchShiftDelayScreen : public EchoTimeScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kFeedbackRole = kSyncRole + 1,
        kPitchShiftRole,
        kPitchShiftControl,
        kOffsetRole
    };
    enum Slot : std::size_t
    {
        kFade = kFirstOwnSlot,
        kPitch,
        kOffsetAmount
    };
    /** A dot of the row: its centre, radius and opacity (0 to 1). */
    struct Dot
    {
        float mX, mY, mRadius, mAlpha;
    };
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    PitchShiftDelayScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParametersAttributes& declared);

    void UpdateViewFromModel(int index) override;
    void RebuildGeometry(const ScreenState& state) override;
    int GetVerticalDragParamIndex() const override { return kPitchShiftControl; }

    /** The dots' count (the most: the synced time's value count + 1, else 2). */
    static float DotCount(const ScreenState& state) { return EchoCount(state); }
    /** The size unit: 0.012 x the width. */
    static float Unit(const ScreenState& state) { return 0.012f * state.mWidth; }
    /** The y of the first dot and of the grid's base line. */
    static float BaseY(const ScreenState& state);
    /** The row's rise per pixel. */
    static float Slope(const ScreenState& state);
    /** The grid's line spacing: a half of the inner height at the flat row,
        an eleventh at either end of the pitch range. */
    static float Spacing(const ScreenState& state);

    const std::vector<Dot>& GetDots() const { return mDots; }
    /** The one-pixel grid lines' top edges (the base line is BaseY's). */
    const std::vector<float>& GetGridLines() const { return mGridLines; }
    /** The ellipses' half height: 4 units at an offset of 0 or 1, none at 0.5. */
    static float EllipseRadiusY(const ScreenState& state) { return 4.0f * Unit(state) * state.Value(kOffsetAmount); }

protected:
    void DrawUnderlay(const ScreenState& state) override;
    void DrawOutline(const ScreenState&) override {}
    void DrawOverlay(const ScreenState& state) override;

private:
    std::vector<Dot> mDots;
    std::vector<float> mGridLines;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
