#include "chromaly_shared/gui/sgosc/SampleRingView.h"

#include "chromaly_shared/gui/sgosc/KeyMapView.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
std::unique_ptr<DeclarativeUI::SmartComponent> SampleRingView::Create(const rapidxml::xml_node<>* element,
                                                                      const std::string& name,
                                                                      DeclarativeUI::ISampleMemory* memory,
                                                                      DeclarativeUI::SShared& shared)
{
    const std::int64_t slot = DeclarativeUI::MultiSampleMemory::RegisterListenerFromXml(element, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const int first = XMLUtils::GetIntAttributeMax("first-slot", element, style, shared, 0, 1 << 20);
    return std::make_unique<SampleRingView>(name, dynamic_cast<DeclarativeUI::MultiSampleMemory*>(memory), slot, first);
}

SampleRingView::SampleRingView(const std::string& name, DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot,
                               std::int64_t firstSlot)
    : SmartComponent(name), Listener(memory, slot), mFirstSlot(firstSlot)
{
}

void SampleRingView::UpdateAfterChildrenLoading()
{
    OnSampleChanged(mFirstSlot);
}

void SampleRingView::OnMemoryDeleted()
{
    mLoaded.fill(false);
    mLoadedCount = 0;
    repaint();
}

void SampleRingView::OnSampleChanged(std::int64_t)
{
    mLoadedCount = 0;
    for (std::size_t i = 0; i < mLoaded.size(); ++i)
    {
        const std::int64_t slot = mFirstSlot + std::int64_t(i);
        // A slot beyond the memory holds nothing.
        mLoaded[i] = mMemory != nullptr && mMemory->GetSample(slot) != nullptr && !mMemory->IsSlotEmpty(slot);
        mLoadedCount += mLoaded[i] ? 1 : 0;
    }
    repaint();
}

void SampleRingView::PaintBackground(juce::Graphics& g)
{
    ADrawable& drawable = GetDrawable();
    const float w = float(getWidth()), h = float(getHeight());
    const float cx = w / 2.0f, cy = h / 2.0f;
    const float lineW = drawable.GetBorder().GetThickness();
    const float R = std::min(w, h) / 2.0f - lineW;
    const float r = 0.66f * R;
    g.setColour(drawable.GetBorder().GetColour());
    juce::Path ring;
    const auto arc = [&](float radius) {
        ring.startNewSubPath(cx - 0.70710677f * radius, cy + 0.70710677f * radius);
        for (float a = -2.3061945f; a < 2.3561945f; a += 0.05f)
            ring.lineTo(cx + radius * std::sin(a), cy - radius * std::cos(a));
        ring.lineTo(cx + 0.70710677f * radius, cy + 0.70710677f * radius);
    };
    if (R > 0.0f)
        arc(R);
    if (r > 0.0f)
        arc(r);
    g.strokePath(ring, juce::PathStrokeType(lineW));
    // A radial line at the angle phi (counter-clockwise, y up) from the inner circle to the outer.
    const auto radial = [&](double phi) {
        g.drawLine(float(cx + r * std::cos(phi)), float(cy - r * std::sin(phi)), float(cx + R * std::cos(phi)),
                   float(cy - R * std::sin(phi)), lineW);
    };
    const double start = 3.9269908169872414; // 5 pi / 4, the bottom left
    radial(start);
    radial(-0.7853981633974483); // 7 pi / 4, the bottom right
    if (mLoadedCount <= 0)
        return;
    const juce::Font font = drawable.GetTextPart().GetFont();
    g.setFont(font);
    const double sector = 4.71238898038469 / mLoadedCount;
    const double rho = r + 0.34 * R / 2.0;
    const float baseline = font.getAscent() * 0.5f;
    const auto label = [&](int slot, double phi) {
        const std::string letter = SlotLetter(slot);
        const float half = float(int(std::ceil(font.getStringWidthFloat(letter)))) / 2.0f;
        g.setColour(drawable.GetTextPart().GetColour());
        g.drawSingleLineText(letter, int(cx + rho * std::cos(phi) - half), int(cy + baseline - rho * std::sin(phi)),
                             juce::Justification::left);
    };
    double boundary = start;
    bool first = true;
    for (int i = 0; i < 6; ++i)
    {
        if (!mLoaded[std::size_t(i)])
            continue;
        if (!first)
        {
            boundary -= sector;
            g.setColour(drawable.GetBorder().GetColour());
            radial(boundary);
        }
        first = false;
        label(i, boundary - sector / 2.0);
    }
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
