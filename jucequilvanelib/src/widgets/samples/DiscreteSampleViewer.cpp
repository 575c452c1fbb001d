#include "widgets/samples/DiscreteSampleViewer.h"

#include "DeclarativeUI/WidgetFactory.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "Utils/XMLUtils.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<DeclarativeUI::SmartComponent> DiscreteSampleViewer::Create(const rapidxml::xml_node<>* element,
                                                                            const std::string& name,
                                                                            DeclarativeUI::ISampleMemory* memory,
                                                                            DeclarativeUI::SShared& shared)
{
    return CreateViewer<DiscreteSampleViewer>(element, name, memory, shared);
}

void DiscreteSampleViewer::LoadSpecificAttributes(const rapidxml::xml_node<>* element,
                                                  const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared)
{
    ISampleViewer::LoadSpecificAttributes(element, style, shared);
    const auto length = [&](const char* attribute, float fallback) {
        const double value = XMLUtils::GetDoubleAttributeMax(attribute, element, style, shared, fallback, DBL_MAX);
        return static_cast<float>(std::max(0.0, value));
    };
    mBarWidth = length("bar-width", 6.0f);
    mBarPadding = length("bar-padding", 4.0f);
}

void DiscreteSampleViewer::LayoutChildren()
{
    ISampleViewer::LayoutChildren();
    BuildBarTemplate();
}

void DiscreteSampleViewer::BuildBarTemplate()
{
    const float e = mBarWidth * GetRenderScale();
    const float half = e / 2.0f;
    // Just under half the width: a full half circle at each end at most.
    const float radius = std::min(half - 1.0f / 8388608.0f, GetCornerRadius());
    const int m = radius > 0.0f ? static_cast<int>(std::ceil(radius / 2.0f)) + 1 : 0;
    const float r = m > 0 ? radius : 0.0f;
    const double step = m > 0 ? (M_PI / 2.0) / m : 0.0;
    const float cosStep = static_cast<float>(std::cos(step));
    const float sinStep = static_cast<float>(std::sin(step));
    struct Corner
    {
        float cx, cy, vx, vy;
    };
    const Corner corners[4] = {{r, half - r, 0.0f, 1.0f},
                               {r, r - half, -1.0f, 0.0f},
                               {e - r, r - half, 0.0f, -1.0f},
                               {e - r, half - r, 1.0f, 0.0f}};
    mTemplate.clear();
    for (const Corner& corner : corners)
    {
        float vx = corner.vx, vy = corner.vy;
        for (int k = 0; k <= m; ++k)
        {
            mTemplate.push_back(corner.cx + r * vx);
            mTemplate.push_back(corner.cy + r * vy);
            const float x = vx * cosStep - vy * sinStep;
            vy = vy * cosStep + vx * sinStep;
            vx = x;
        }
    }
}

void DiscreteSampleViewer::BuildWaveformGeometry(const Columns& first, const Columns& second, Geometry& geometry)
{
    if (mTemplate.empty())
        BuildBarTemplate();
    std::vector<float>& bars = geometry.mFirst;
    bars.clear();
    geometry.mSecond.clear();
    const float scale = GetRenderScale();
    const float w = mBarWidth * scale;
    const float pad = mBarPadding * scale;
    const float step = w + pad;
    const std::size_t points = mTemplate.size() / 2;
    if (step > 0.0f && points > 0 && !first.empty())
    {
        const std::size_t n = first.size();
        const auto count = static_cast<std::size_t>((static_cast<float>(n) + pad) / step);
        const float u = (mDrawingHeight - w) / 2.0f;
        const auto height = static_cast<float>(getHeight());
        bars.reserve(count * points * 6);
        float start = 0.0f;
        for (std::size_t j = 0; j < count; ++j)
        {
            const float end = start + step;
            const auto from = static_cast<std::size_t>(start);
            const std::size_t to = std::min(static_cast<std::size_t>(end), n);
            float lo = FLT_MAX, hi = -FLT_MAX;
            for (const Columns* columns : {&first, &second})
                for (std::size_t k = from; k < std::min(to, columns->size()); ++k)
                {
                    lo = std::min(lo, (*columns)[k].mMin);
                    hi = std::max(hi, (*columns)[k].mMax);
                }
            // A bar whose columns are all empty (past the sample) is not drawn.
            if (lo <= hi)
            {
                const float x = start + mMarginX;
                const float centre = (height + lo * u + hi * u) / 2.0f;
                const float stretch = (hi * u - lo * u) / 2.0f;
                const float cx = x + w / 2.0f;
                const auto point = [&](std::size_t i, float& px, float& py) {
                    const float ty = mTemplate[2 * i + 1];
                    px = mTemplate[2 * i] + x;
                    py = ty + centre + (ty >= 0.0f ? stretch : -stretch);
                };
                float px = 0.0f, py = 0.0f;
                point(points - 1, px, py);
                for (std::size_t i = 0; i < points; ++i)
                {
                    float qx = 0.0f, qy = 0.0f;
                    point(i, qx, qy);
                    bars.insert(bars.end(), {cx, centre, px, py, qx, qy});
                    px = qx;
                    py = qy;
                }
            }
            start = end;
        }
    }
    mBars = bars;
}

void DiscreteSampleViewer::DrawWaveform(const Geometry& geometry)
{
    if (geometry.mFirst.empty())
        return;
    const juce::Rectangle<float> cover(0.0f, 0.0f, geometry.mWidth, geometry.mHeight);
    OpenGLGraphicalUtility::FillPath(geometry.mFirst, cover, geometry.mColour, juce::gl::GL_TRIANGLES);
}

void RegisterDiscreteSampleViewer(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("discretesampleviewer", {DeclarativeUI::WidgetRegistry::Adapt(&DiscreteSampleViewer::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
