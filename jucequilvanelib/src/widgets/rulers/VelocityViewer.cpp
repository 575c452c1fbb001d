#include "widgets/rulers/VelocityViewer.h"

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kStep = 0.007874016f; // 1 / 127
constexpr float kTickStart = 0.8f;

float Rise(int velocity)
{
    return static_cast<float>(velocity - 1) * kStep;
}

bool IsVelocity(int value)
{
    return value >= 1 && value <= 127;
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> VelocityViewer::Create(const std::string& name)
{
    return std::make_unique<VelocityViewer>(name);
}

void VelocityViewer::SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                           DeclarativeUI::SShared& shared)
{
    mNotesHeight = static_cast<float>(XMLUtils::GetDoubleAttributeMax("notes-height", element, style, shared, 20.0,
                                                                      std::numeric_limits<float>::max()));
}

bool VelocityViewer::RegisterSlotImpl(const std::string& name)
{
    if (name != "SetSelectedVelocityRange")
        return DrawnSmartComponent::RegisterSlotImpl(name);
    RegisterSlot(name, DeclarativeUI::e_void_int_int,
                 DeclarativeUI::SlotFunction<void(int, int)>([this](int low, int high) {
                     mSelectedLow = low;
                     mSelectedHigh = high;
                     repaint(GetPaintBounds() - getPosition());
                 }));
    return true;
}

int VelocityViewer::TickY(int velocity) const
{
    const auto h = static_cast<float>(getHeight());
    const float notes = mNotesHeight * GetRenderScale();
    return static_cast<int>(h - 0.5f * notes - Rise(velocity) * (h - notes));
}

void VelocityViewer::PaintTick(juce::Graphics& g, int velocity)
{
    const auto w = static_cast<float>(getWidth());
    if (kTickStart * w >= w)
        return;
    g.setColour(ADrawable::GetBorder().GetColour());
    g.fillRect(
        juce::Rectangle<float>(kTickStart * w, static_cast<float>(TickY(velocity)), (1.0f - kTickStart) * w, 1.0f));
}

void VelocityViewer::PaintLabel(juce::Graphics& g, const juce::String& text, int top, int height)
{
    const auto w = static_cast<float>(getWidth());
    g.setColour(ADrawable::GetTextPart().GetColour());
    g.drawText(text, static_cast<int>(0.25f * w), top, static_cast<int>(0.7f * w), height,
               juce::Justification::centredBottom, true);
}

void VelocityViewer::paint(juce::Graphics& g)
{
    DeclarativeUI::SmartComponent::paint(g);
    const int lo = mSelectedLow;
    const int hi = mSelectedHigh;
    if (!IsVelocity(lo) || (hi != lo && !IsVelocity(hi)))
        return;
    const juce::Font font = ADrawable::GetTextPart().GetFont();
    g.setFont(font);
    const auto h = static_cast<float>(getHeight());
    if (hi == lo)
    {
        const int height = juce::roundToInt(font.getHeight()) + 1;
        const auto top = static_cast<int>(static_cast<float>(getHeight() - height) * (1.0f - Rise(lo)));
        PaintTick(g, lo);
        PaintLabel(g, juce::String(lo), top, height);
        return;
    }
    const float labelHeight = font.getHeight() + 1.0f;
    const auto height = static_cast<int>(labelHeight);
    int yLo = static_cast<int>((h - labelHeight) * (1.0f - Rise(lo)));
    int yHi = static_cast<int>((h - labelHeight) * (1.0f - Rise(hi)));
    // The two labels are pushed apart until they no longer overlap, then kept inside.
    if (const int overlap = height - (yLo - yHi); overlap > 0)
    {
        yLo += overlap / 2;
        yHi -= overlap / 2;
    }
    if (yHi < 0)
    {
        yLo -= yHi;
        yHi = 0;
    }
    const auto lowest = static_cast<int>(h - labelHeight);
    if (yLo > lowest)
    {
        yHi -= yLo - lowest;
        yLo = lowest;
    }
    PaintTick(g, lo);
    PaintTick(g, hi);
    PaintLabel(g, juce::String(lo), yLo, height);
    PaintLabel(g, juce::String(hi), yHi, height);
}

void RegisterVelocityViewer(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("velocityviewer", {DeclarativeUI::WidgetRegistry::Adapt(&VelocityViewer::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
