#pragma once
// "jun6chorusscreen": the ensemble chorus as the flanger's picture at full
// delay and full feedback (a dry wave and its shifted, shaded copy) with a
// cloud of ghost copies around the shifted one: their spacing follows the
// depth, their opacity the rate, the farthest the most opaque. A horizontal
// drag edits the rate (the synced one while sync is on), a vertical one the
// depth.

#include "qzcommon/src/gui/effects/FlangerScreen.h"

#include <atomic>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class Jun6ChorusScreen : public FlangerScreen
{
public:
    static const std::string kTag;
    enum Role : std::size_t
    {
        kRateHzView,
        kRateSyncedView,
        kRateHzControl,
        kRateSyncedControl,
        kSyncRole,
        kDepthView,
        kDepthControl
    };
    /** After the flanger picture's own slots (its delay and feedback held at 1). */
    enum Slot : std::size_t
    {
        kRate = kLineThickness + 1,
        kDepth,
        kSync
    };
    static constexpr int kGhostCount = 10;
    static const std::vector<std::string>& Roles();
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    Jun6ChorusScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParametersAttributes& declared);

    /** "depth-color" (white by default); the wave is always 3 pixels wide. */
    void SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    int GetHorizontalDragParamIndex() const override;
    int GetVerticalDragParamIndex() const override { return kDepthControl; }

    std::uint32_t GetDepthColour() const { return mDepthColour.load(); }
    /** The distance between neighbouring ghost copies. */
    static float GhostStep(const ScreenState& state);
    /** The opacity (0 to 255) of a ghost copy of rank 1 (nearest) to 5 (farthest)
        for a depth colour of that opacity. */
    static float GhostAlpha(const ScreenState& state, int rank, float colourAlpha);

protected:
    void DrawAroundSecondCopy(const ScreenState& state) override;

private:
    std::atomic<std::uint32_t> mDepthColour{0xFFFFFFFFu};
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
