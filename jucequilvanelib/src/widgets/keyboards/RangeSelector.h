#pragma once
// The range selector ("rangeselector", a key zone): it lies over a keyboard
// child (named with its own name followed by "_Child"), shades what lies
// outside the zone and shows its start and stop handles, which the user drags
// along the top edge. The zone is two normalised parameters, start <= stop,
// from the child's left edge (0) to its right edge (1); the handles swap when
// they cross. Optional split parameters drive the stop and the start from
// elsewhere. Presses on the child's keys reach the selector too, taken to the
// selector's own coordinates.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI

class RangeSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** `paramIds`: start, stop, then the split-stop and split-start ones when given. */
    RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<unsigned>& paramIds, bool splitStop, bool splitStart);
    ~RangeSelector() override;

    /** "param-id-start" and "param-id-stop" (required), "internal",
        "selector-img-path1", "selector-img-path2", "split-param-stop",
        "split-param-start" and "selector-color". Throws CException when the
        start value or the stop value is not normalised or stop < start. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Finds the child (throws CException without one) and listens to it and
        to the components nested in it. */
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    void PaintHighlight(juce::Graphics& g) override;
    void UpdateViewFromModel(int index) override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** The handle's x for a normalised value: trunc(v (cw - 1) + cx). */
    int HandleX(float value) const;
    float GetHitWidth() const { return mHitWidth; }
    bool IsDragging() const { return mDragging; }

private:
    float Value(std::size_t index) const;
    void Write(std::size_t index, float value);
    void DrawHandle(juce::Graphics& g, int x) const;

    DeclarativeUI::SmartComponent* mChild = nullptr;
    bool mDragging = false;
    std::size_t mDragged = 0; // 0 start, 1 stop
    std::optional<std::size_t> mSplitStop;
    std::optional<std::size_t> mSplitStart;
    int mReferenceWidth = 1;
    float mHitWidth = 10.0f;
    std::vector<juce::Image> mMarkers;
    juce::Colour mSelectorColour{0x00FFFFFFu};
};
} // namespace Quilvane::JuceQuilvaneLib
