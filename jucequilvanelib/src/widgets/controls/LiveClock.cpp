#include "widgets/controls/LiveClock.h"

#include "DeclarativeUI/GuardedCall.h"
#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kTurn = 6.2831855f;

/** The colour with red, green and blue divided by 1.4 (truncated), alpha kept. */
juce::Colour Darker(juce::Colour colour)
{
    const auto scaled = [](juce::uint8 c) { return static_cast<juce::uint8>(static_cast<float>(c) * 0.71428573f); };
    return juce::Colour(scaled(colour.getRed()), scaled(colour.getGreen()), scaled(colour.getBlue()),
                        colour.getAlpha());
}
} // namespace

LiveClock::LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<unsigned>& paramIds)
    : DrawnControl(name), IViewControlled(generator, paramIds, this, 0)
{
}

LiveClock::~LiveClock() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
LiveClock::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = FirstParamId(element, name, shared, "LiveClock");
    return std::make_unique<LiveClock>(name, ids.empty() ? nullptr : shared.mParamGenerator, ids);
}

const DeclarativeUI::AttributesMap& LiveClock::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        DeclarativeUI::AttributesMap made("liveclock");
        CopyAttributeEntries(SmartComponent::GetAttributesMap(), made);
        return made;
    }();
    return map;
}

void LiveClock::UpdateViewFromModel(int /*index*/)
{
    DeclarativeUI::RunGuarded("LiveClock parameter change", [this] {
        float value = 0.0f;
        if (!ReadBoundValue(*this, value))
            return;
        mHistory.push_front(value * kTurn);
        if (mHistory.size() > kHistorySize)
            mHistory.pop_back();
        // The phase wrapped (or ran backwards): the older angles move one turn back.
        if (mHistory.size() >= 2 && mHistory[0] < mHistory[1])
            for (std::size_t i = 1; i < mHistory.size(); ++i)
                mHistory[i] -= kTurn;
        repaint();
    });
}

void LiveClock::PaintBackground(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const juce::Colour face = GetDrawable().GetBackground().GetColour();
    const juce::Colour hand = GetDrawable().GetForeground().GetColour();
    const juce::PathStrokeType stroke(0.11f * w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour(face);
    g.fillEllipse(0.0f, 0.0f, w, h);
    juce::Path mark;
    mark.startNewSubPath(cx, 1.0f);
    mark.lineTo(cx, cy);
    g.setColour(Darker(face));
    g.strokePath(mark, stroke);
    if (mHistory.empty())
        return;
    const float rx = 0.4f * w;
    const float ry = (h - 0.2f * w) / 2.0f;
    const std::size_t n = mHistory.size();
    for (std::size_t i = 1; i < n; ++i)
    {
        const float o = mHistory[n - i];
        const float p = mHistory[n - i - 1];
        juce::Path wedge;
        wedge.startNewSubPath(cx + rx * std::sin(o), cy - ry * std::cos(o));
        wedge.addCentredArc(cx, cy, rx, ry, 0.0f, o, p, false);
        if (!(std::abs(o - p) > 6.2800436f))
            wedge.lineTo(cx, cy);
        wedge.closeSubPath();
        const float alpha = static_cast<float>(hand.getAlpha()) * static_cast<float>(i) / static_cast<float>(n);
        g.setColour(hand.withAlpha(static_cast<juce::uint8>(std::min(255.0f, std::nearbyint(alpha)))));
        g.fillPath(wedge);
    }
    const float a = mHistory.front();
    juce::Path handPath;
    handPath.startNewSubPath(cx, cy);
    handPath.lineTo(cx + rx * std::sin(a), cy + (0.1f * w - cy) * std::cos(a));
    g.setColour(hand);
    g.strokePath(handPath, stroke);
}
} // namespace Quilvane::JuceQuilvaneLib
