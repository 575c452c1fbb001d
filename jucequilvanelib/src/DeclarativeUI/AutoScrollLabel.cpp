#include "DeclarativeUI/AutoScrollLabel.h"

#include "CLog.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** A timing attribute in its range, else (logged) the default. */
float ReadScrollTiming(const char* attribute, const char* what, const rapidxml::xml_node<char>* element,
                       const rapidxml::xml_node<char>* style, DeclarativeUI::SShared& shared, const std::string& name,
                       float lowest, float highest, float fallback)
{
    const std::optional<float> read =
        XMLUtils::GetOptionalFloatAttributeMax(attribute, element, style, shared, std::numeric_limits<float>::max());
    if (!read)
        return fallback;
    if (*read >= lowest && *read <= highest)
        return *read;
    std::ostringstream fallbackText;
    fallbackText << fallback;
    CLog::LogParts("GUI", CLog::kWarning, what, " for component : ", name, " is out of range. Using default value of ",
                   fallbackText.str());
    return fallback;
}
} // namespace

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
    const float period = ReadScrollTiming("scroll-period", "Scroll Period", element, style, shared, name, 10.0f,
                                          1000.0f, kDefaultScrollPeriodMs);
    const float delay = ReadScrollTiming("scroll-delay", "Scroll Delay", element, style, shared, name, 0.0f, 2000.0f,
                                         kDefaultScrollDelayMs);
    label->SetScrollTiming(period, delay, XMLUtils::GetBoolAttribute("reverse-scroll", element, style, shared, true));
    return label;
}

void AutoScrollLabel::SetScrollTiming(float periodMs, float delayMs, bool reverse)
{
    mScrollPeriod = periodMs;
    mScrollDelay = delayMs;
    mReverseScroll = reverse;
}

void AutoScrollLabel::SetFont(const juce::Font& font)
{
    mFont = font;
    Measure();
}

void AutoScrollLabel::SetText(std::string_view text)
{
    SmartComponent::SetText(text);
    Measure();
}

int AutoScrollLabel::GetOverflow() const
{
    return static_cast<int>(std::floor(static_cast<float>(getWidth()) - mTextWidth));
}

void AutoScrollLabel::Measure()
{
    mTextWidth = mFont.getStringWidthFloat(" " + juce::String(GetText()) + " ");
    mNeedsScroll = mTextWidth > static_cast<float>(getWidth());
    if (!mNeedsScroll && mOffset != 0.0f)
    {
        // A text that now fits stops moving; the distance is measured again at the next entry.
        mOffset = 0.0f;
        repaint();
    }
}

void AutoScrollLabel::resized()
{
    SmartComponent::resized();
    Measure();
}

void AutoScrollLabel::StartScrolling()
{
    if (!mNeedsScroll)
        return;
    const float diff = static_cast<float>(getWidth()) - mTextWidth;
    mMaxOffset = std::min(diff, 0.0f);
    mDirection = 1.0f;
    if (mMaxOffset == 0.0f)
        return;
    mElapsed = 0.0f;
    mScrollDuration = std::fabs(diff) * mScrollPeriod;
    startTimer(std::max(1, static_cast<int>(mScrollPeriod)));
}

void AutoScrollLabel::StopScrolling()
{
    stopTimer();
    mOffset = 0.0f;
    mElapsed = 0.0f;
    repaint();
}

void AutoScrollLabel::AdvanceScroll()
{
    if (!mNeedsScroll || mScrollDuration <= 0.0f)
        return;
    const float t = juce::jlimit(0.0f, 1.0f, (mElapsed - mScrollDelay) / mScrollDuration);
    mOffset = t * mMaxOffset;
    repaint();
    mElapsed += mScrollPeriod * mDirection;
    if (!mReverseScroll)
        return;
    if (mDirection > 0.0f && mElapsed > 1.5f * mScrollDelay + mScrollDuration)
        mDirection = -1.0f;
    else if (mDirection < 0.0f && mElapsed <= 0.5f * mScrollDelay)
        mDirection = 1.0f;
}

void AutoScrollLabel::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    g.setColour(mColour);
    g.setFont(mFont);
    const float width = static_cast<float>(getWidth()) - mOffset;
    g.drawText(juce::String(GetText()), juce::Rectangle<float>(mOffset, 0.0f, width, static_cast<float>(getHeight())),
               juce::Justification::centredLeft, false);
}
} // namespace Quilvane::JuceQuilvaneLib
