#include "widgets/controls/CopyIcon.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Red, green and blue divided by 1.3 (truncated), alpha kept. */
juce::Colour Darkened(juce::Colour colour)
{
    const auto scaled = [](juce::uint8 c) { return static_cast<juce::uint8>(static_cast<float>(c) * 0.7692308f); };
    return juce::Colour(scaled(colour.getRed()), scaled(colour.getGreen()), scaled(colour.getBlue()),
                        colour.getAlpha());
}
} // namespace

CopyIcon::CopyIcon(const std::string& name, int index, bool hover, bool showOnCopy)
    : DrawnControl(name), mIndex(index), mHoverEnabled(hover), mShowOnCopy(showOnCopy)
{
    mColours.fill(juce::Colour(0u));
    RegisterSlot("UpdateStatus", DeclarativeUI::e_void_int_int,
                 DeclarativeUI::SlotFunction<void(int, int)>([this](int i, int status) { UpdateStatus(i, status); }));
}

CopyIcon::~CopyIcon()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
CopyIcon::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto colour = [&](const char* key) {
        return AColour::FindColourAttribute(key, element, style, shared).value_or(juce::Colour(0u));
    };
    // Exactly the number 1 turns these on (a word such as "true" does not).
    const auto isOne = [&](const char* key) {
        const auto* attribute = XMLUtils::FindAttributeWithFallback(key, element, style);
        return attribute != nullptr && std::atoi(attribute->value()) == 1;
    };
    const int index = static_cast<int>(
        XMLUtils::GetDoubleConstant(XMLUtils::GetStringAttributeRaw(element, "index", "1", style), shared));
    auto icon = std::make_unique<CopyIcon>(name, index, isOne("hover"), isOne("show-on-copy"));
    icon->mColours[0] = colour("default-color");
    icon->mColours[1] = colour("selected-color");
    icon->mColours[2] = colour("active-color");
    icon->mColours[3] = colour("default-circle-color");
    icon->mColours[4] = icon->mColours[5] = Darkened(colour("active-circle-color"));
    icon->mHoverColour =
        AColour::FindColourAttribute("hover-color", element, style, shared).value_or(juce::Colour(0x00FFFFFFu));
    icon->mStandardStyle = XMLUtils::GetBoolAttribute("sc-style", element, style, shared, false);
    const std::string copy = XMLUtils::GetExpandedAttribute(element, "tooltip-copy", shared, "", style);
    const std::string paste = XMLUtils::GetExpandedAttribute(element, "tooltip-paste", shared, "", style);
    if (!copy.empty() && !paste.empty())
    {
        icon->mCopyTooltip = copy;
        icon->mPasteTooltip = paste;
        icon->GetTooltip().SetText(copy);
    }
    return icon;
}

std::pair<juce::Colour, juce::Colour> CopyIcon::StatusColours(int status) const
{
    switch (status)
    {
    case 0:
        return {mColours[0], mColours[3]};
    case 1:
        return {mColours[1], mColours[4]};
    case 2:
        return {mColours[0], mHoverEnabled ? mHoverColour : mColours[3]};
    case 3:
        return {mColours[2], mColours[5]};
    default:
        return {juce::Colour(0u), juce::Colour(0u)};
    }
}

void CopyIcon::ShowColours(juce::Colour glyph, juce::Colour disc)
{
    GetDrawable().GetTextPart().SetColour(glyph);
    GetDrawable().GetBackground().SetColour(disc);
    mColours[7] = glyph;
    mColours[6] = disc;
    repaint();
}

void CopyIcon::UpdateStatus(int index, int status)
{
    if (mIndex != index + 1)
        return;
    if (mShowOnCopy)
    {
        if (status == 3 && mStatus != 3)
        {
            setVisible(true);
            mStatus = status;
            ShowColours(mColours[2], mColours[5]);
            return;
        }
        if (status != 3 && mStatus == 3 && mMode != 1)
            setVisible(false);
    }
    mStatus = status;
    const auto [glyph, disc] = StatusColours(status);
    ShowColours(glyph, disc);
}

void CopyIcon::SetMode(int mode)
{
    if (mode == 0 && !mCopyTooltip.empty())
    {
        if (mShowOnCopy && mMode != 1 && mStatus == 3)
            setVisible(false);
        mStatus = 0;
        ShowColours(mColours[0], mColours[3]);
        GetTooltip().SetText(mCopyTooltip);
    }
    else if (mode == 1 && !mPasteTooltip.empty())
        GetTooltip().SetText(mStatus == 3 ? "Cancel Copy/Paste" : mPasteTooltip);
    mMode = mode;
}

void CopyIcon::StartFlash()
{
    mFlashing = true;
    startTimer(kFlashTickMs);
}

void CopyIcon::mouseEnter(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("CopyIcon mouse enter", [&] {
        if (mHoverEnabled)
        {
            const auto [glyph, disc] = StatusColours(mStatus);
            ShowColours(glyph, disc);
            GetDrawable().GetBackground().SetColour(mHoverColour);
        }
        DrawnControl::mouseEnter(event);
    });
}

void CopyIcon::mouseExit(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("CopyIcon mouse exit", [&] {
        if (mHoverEnabled)
        {
            const auto [glyph, disc] = StatusColours(mStatus);
            ShowColours(glyph, disc);
        }
        DrawnControl::mouseExit(event);
    });
}

void CopyIcon::PaintBackground(juce::Graphics& g)
{
    if (mStandardStyle)
    {
        DrawnControl::PaintBackground(g);
        return;
    }
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(GetDiscColour());
    g.fillEllipse(0.125f * w, 0.125f * h, 0.75f * w, 0.75f * h);
    GetDrawable().PaintText(g);
}

void CopyIcon::FlashTick()
{
    if (!mFlashing)
    {
        stopTimer();
        return;
    }
    float a = static_cast<float>(mFlashStep) * 0.04f;
    ++mFlashStep;
    if (a >= 1.0f)
    {
        mFlashStep = 0;
        ++mFlashCycles;
        a = 1.0f;
    }
    const juce::Colour glyph = mStatus == 3 ? mColours[1] : mColours[7];
    const juce::Colour disc = mStatus == 3 ? mColours[4] : mColours[6];
    GetDrawable().GetTextPart().SetColour(glyph.interpolatedWith(mColours[2], a));
    GetDrawable().GetBackground().SetColour(disc.interpolatedWith(mColours[5], a));
    if (mFlashCycles > 2)
    {
        stopTimer();
        mFlashCycles = 0;
        mFlashing = false;
        GetDrawable().GetTextPart().SetColour(mColours[7]);
        GetDrawable().GetBackground().SetColour(mColours[6]);
        if (mShowOnCopy && mStatus != 3 && mMode != 1)
            setVisible(false);
    }
    repaint();
}

void CopyIcon::timerCallback()
{
    DeclarativeUI::RunGuarded("CopyIcon flash", [this] { FlashTick(); });
}
} // namespace Quilvane::JuceQuilvaneLib
