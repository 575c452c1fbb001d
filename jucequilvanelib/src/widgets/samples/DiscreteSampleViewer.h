#pragma once
// "discretesampleviewer": one slot of a shared sample memory drawn as a row
// of rounded bars, each bar as tall as the loudest part of the columns it
// covers (both channels of a stereo sample together). The bar outline is a
// rounded square built at each layout; the message thread stretches it per
// bar into triangles that the OpenGL pass fills in the curve colour.

#include "widgets/samples/SampleViewer.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class DiscreteSampleViewer : public ISampleViewer
{
public:
    using ISampleViewer::ISampleViewer;
    /** "memory-index", "listen-slot", "curve-color", "bar-width" (default 6)
        and "bar-padding" (default 4), neither below 0. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::ISampleMemory* memory,
                                                                 DeclarativeUI::SShared& shared);

    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** The base layout, then the bar outline for the bar width, the scale
        and the nearest "rounded-corners-size" (cut to just under half the
        bar width). */
    void LayoutChildren() override;

    float GetBarWidth() const { return mBarWidth; }
    float GetBarPadding() const { return mBarPadding; }
    /** The outline of one bar: x, y pairs, counter-clockwise, centred on y = 0. */
    const std::vector<float>& GetBarTemplate() const { return mTemplate; }
    /** The published bars: x, y pairs, three per triangle. */
    const std::vector<float>& GetBars() const { return mBars; }

protected:
    void BuildWaveformGeometry(const Columns& first, const Columns& second, Geometry& geometry) override;
    void DrawWaveform(const Geometry& geometry) override;

private:
    void BuildBarTemplate();

    std::vector<float> mTemplate;
    std::vector<float> mBars;
    float mBarWidth = 6.0f;
    float mBarPadding = 4.0f;
};

void RegisterDiscreteSampleViewer(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
