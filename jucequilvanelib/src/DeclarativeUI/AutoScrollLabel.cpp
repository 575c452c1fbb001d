#include "DeclarativeUI/AutoScrollLabel.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<AutoScrollLabel> AutoScrollLabel::Create(const rapidxml::xml_node<char>* element,
                                                         const std::string& name, DeclarativeUI::SShared& shared)
{
    auto label = std::make_unique<AutoScrollLabel>(name);
    const rapidxml::xml_node<char>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (const auto colour = AColour::FindColourAttribute("text-color", element, style, shared))
        label->SetTextColour(*colour);
    label->SetFont(juce::Font(
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("font-size", element, style, shared, 14.0, 1000.0))));
    return label;
}

void AutoScrollLabel::SetText(std::string_view text)
{
    SmartComponent::SetText(text);
    Measure();
}

void AutoScrollLabel::Measure()
{
    mOverflow = getWidth() - mFont.getStringWidth(juce::String(GetText()));
}

void AutoScrollLabel::resized()
{
    SmartComponent::resized();
    Measure();
}

void AutoScrollLabel::StartScrolling()
{
    if (mOverflow >= 0 || isTimerRunning())
        return;
    mDirection = -1;
    startTimer(kStepMs);
}

void AutoScrollLabel::StopScrolling()
{
    stopTimer();
    mOffset = 0;
    repaint();
}

void AutoScrollLabel::timerCallback()
{
    if (mOverflow >= 0)
    {
        StopScrolling();
        return;
    }
    mOffset += mDirection;
    if (mOffset <= mOverflow || mOffset >= 0)
        mDirection = -mDirection;
    mOffset = juce::jlimit(mOverflow, 0, mOffset);
    repaint();
}

void AutoScrollLabel::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    g.setColour(mColour);
    g.setFont(mFont);
    const int width = std::max(getWidth(), getWidth() - mOverflow);
    g.drawText(juce::String(GetText()), mOffset, 0, width, getHeight(), juce::Justification::centredLeft, false);
}
} // namespace Quilvane::JuceQuilvaneLib
