#include "qzcommon/src/gui/effects/MultiBandCompScreen.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/TooltipEntry.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "graphics/ADrawable.h"

#include "ValueText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
constexpr int kBelowThreshold = 0, kBelowRatio = 1, kAboveThreshold = 2, kAboveRatio = 3;

/** The band of a zone code, and its place among the band's four values. */
int BandOf(int zone)
{
    return zone / 4;
}
int SideOf(int zone)
{
    return zone % 4;
}
bool IsRatio(int zone)
{
    return zone != MultiBandCompScreen::kNoZone && zone % 2 == 1;
}

/** A copy of a scale over another range: its shape, inversion and precision kept. */
MappingTools::PotardMapping Rescaled(const MappingTools::PotardMapping& scale, float minimum, float maximum)
{
    MappingTools::PotardMapping copy = scale;
    copy.SetRange(minimum, maximum);
    return copy;
}

/** An integer edge, saturated. */
int Edge(double value)
{
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
} // namespace

const std::string MultiBandCompScreen::kTag = "multibandcompscreen";

const std::vector<std::string>& MultiBandCompScreen::Roles()
{
    static const std::vector<std::string> roles = [] {
        std::vector<std::string> names;
        for (const char* band : {"low-", "mid-", "high-"})
            for (const char* side : {"below-", "above-"})
                for (const char* kind : {"thresh", "ratio"})
                    names.push_back(std::string(band) + side + kind);
        names.insert(names.end(), {"low-onoff", "high-onoff", "mode"});
        return names;
    }();
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent> MultiBandCompScreen::Create(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto screen = std::make_unique<MultiBandCompScreen>(name, shared.mParamGenerator, declared);
    DeclarativeUI::IViewControlled::RegisterWithParamListener(screen.get(), screen.get(), shared.mParamTooltipManager,
                                                              declared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (auto colour = AColour::FindColourAttribute("alpha-color", element, style, shared))
        screen->mAlphaColour = colour->getARGB();
    return screen;
}

MultiBandCompScreen::MultiBandCompScreen(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, Roles(), this)
{
    // Every band's ratios and thresholds read through the low band's mappings.
    const auto mappingOf = [this](int role) {
        const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(role));
        return controller != nullptr ? controller->GetMapping() : MappingTools::PotardMapping{};
    };
    mBelowRatioMapping = mappingOf(kBelowRatio);
    mAboveRatioMapping = mappingOf(kAboveRatio);
    mThresholdMapping = mappingOf(kBelowThreshold);
    mLevelMapping = LevelScaleOf(mThresholdMapping);
    SetTooltipPanelFlag(true);
}

// ---------------------------------------------------------------- pure functions

MappingTools::PotardMapping MultiBandCompScreen::LevelScaleOf(const MappingTools::PotardMapping& threshold)
{
    return Rescaled(threshold, threshold.GetMinimum() - 5.0f, threshold.GetMaximum() + 5.0f);
}

MultiBandCompScreen::Handles MultiBandCompScreen::LayOut(float width, float height, bool lowOn, bool highOn, bool mode,
                                                         const std::array<float, 6>& fractions)
{
    Handles handles{};
    const float column = width / 3.0f;
    const float handleW = 8.0f * width / 30.0f;
    const float inset = width / 30.0f;
    const float handleH = 0.08f * height;
    for (int band = 0; band < 3; ++band)
    {
        if ((band == 0 && !lowOn) || (band == 2 && !highOn))
            continue;
        // The mid column spreads over a hidden neighbour's.
        const int k = band == 1 && !lowOn ? 0 : band;
        float w = handleW;
        if (band == 1)
            w += (lowOn ? 0.0f : column) + (highOn ? 0.0f : column);
        const float x = static_cast<float>(k) * column + inset;
        const auto at = [&](float fraction) {
            return juce::Rectangle<float>(x, (0.96f - fraction) * height, w, handleH);
        };
        if (!mode)
            handles[static_cast<std::size_t>(2 * band)] = at(fractions[static_cast<std::size_t>(2 * band)]);
        handles[static_cast<std::size_t>(2 * band + 1)] = at(fractions[static_cast<std::size_t>(2 * band + 1)]);
    }
    return handles;
}

int MultiBandCompScreen::ZoneAt(const Handles& handles, juce::Point<float> point)
{
    const float mx = point.x, my = point.y;
    for (std::size_t h = 0; h < handles.size(); ++h)
    {
        const juce::Rectangle<float>& r = handles[h];
        if (r.isEmpty() || mx < r.getX())
            continue;
        const int band = static_cast<int>(h / 2);
        const bool below = h % 2 == 0;
        const bool inside = my >= r.getY() && mx < r.getRight() && my < r.getBottom();
        if (inside)
            return 4 * band + (below ? kBelowThreshold : kAboveThreshold);
        if (mx < std::max(r.getRight(), r.getX()) && (below ? my > r.getBottom() : my < r.getY()))
            return 4 * band + (below ? kBelowRatio : kAboveRatio);
    }
    return kNoZone;
}

juce::Range<float> MultiBandCompScreen::ZoneRange(const MappingTools::PotardMapping& scale, float level, float ratio,
                                                  bool below)
{
    if (below)
        return {level + (scale.GetMinimum() - level) * ratio, level};
    return {level, level + (scale.GetMaximum() - level) * ratio};
}

// ---------------------------------------------------------------- the binding

float MultiBandCompScreen::PlainValue(int role, const MappingTools::PotardMapping& mapping) const
{
    return mapping.GetValue(Value(role));
}

void MultiBandCompScreen::UpdateViewFromModel(int index)
{
    if (index >= 0 && index < kNoZone)
    {
        const int band = BandOf(index);
        if ((band == 0 && !LowOn()) || (band == 2 && !HighOn()))
            return;
        if (SideOf(index) < kAboveThreshold && BelowHidden())
            return;
        if (IsRatio(index))
        {
            repaint();
            return;
        }
    }
    UpdateHandles();
}

std::string MultiBandCompScreen::GetValueText(int index) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return {};
    const MappingTools::PotardMapping mapping = controller->GetMapping();
    return FormatValue(mapping.GetValue(controller->GetNormalizedValue()), mapping.GetFirstUserValue());
}

void MultiBandCompScreen::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    if (mHoverZone == kNoZone)
        return;
    SetCurrentEntry(mHoverZone);
    IViewControlledWithParamList::FillTooltipEntries(entries);
    if (!entries.empty())
        entries.front().mText = GetValueText(mHoverZone);
}

void MultiBandCompScreen::FillDescriptionEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    if (mHoverZone == kNoZone)
        return;
    SetCurrentEntry(mHoverZone);
    IViewControlledWithParamList::FillDescriptionEntries(entries);
}

// ---------------------------------------------------------------- layout and painting

void MultiBandCompScreen::LayoutChildren()
{
    UpdateHandles();
}

void MultiBandCompScreen::UpdateHandles()
{
    std::array<float, 6> fractions{};
    for (std::size_t h = 0; h < fractions.size(); ++h)
    {
        const int role = 4 * static_cast<int>(h / 2) + (h % 2 == 0 ? kBelowThreshold : kAboveThreshold);
        fractions[h] = mLevelMapping.GetPosition(PlainValue(role, mThresholdMapping));
    }
    mHandles = LayOut(static_cast<float>(getWidth()), static_cast<float>(getHeight()), LowOn(), HighOn(), BelowHidden(),
                      fractions);
    repaint();
}

void MultiBandCompScreen::DrawLevelGrid(juce::Graphics& g, const MappingTools::PotardMapping& scale,
                                        juce::Rectangle<float> area, float thickness) const
{
    const juce::Colour border = GetDrawable().GetBorder().GetColour();
    const float low = scale.GetMinimum();
    const float high = scale.GetMaximum();
    const float steps = (high - low) * 0.1f;
    const float fits = area.getHeight() / thickness;
    if (steps >= fits)
    {
        // The lines would touch: a blend that deepens with their density.
        const juce::Colour towards =
            mAlphaColour == kNoAlphaColour ? GetDrawable().GetForeground().GetColour() : juce::Colour(mAlphaColour);
        g.setColour(border.interpolatedWith(towards, std::pow(1.0f - fits / steps, 5.0f)));
        g.fillRect(area);
        return;
    }
    g.setColour(border);
    for (float level = std::ceil(low * 0.1f) * 10.0f; level <= high; level += 10.0f)
    {
        const float t = scale.GetPosition(level);
        const float y = area.getY() + (1.0f - t) * area.getHeight();
        g.drawLine(area.getX(), y, area.getRight(), y, thickness);
    }
}

void MultiBandCompScreen::PaintBackground(juce::Graphics& g)
{
    const float s = GetRenderScale();
    const float t = 2.0f * s;
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    {
        // The grid everywhere but in the compression zones.
        juce::Graphics::ScopedSaveState saved(g);
        for (std::size_t h = 0; h < mHandles.size(); ++h)
        {
            const juce::Rectangle<float>& r = mHandles[h];
            if (r.isEmpty())
                continue;
            const double centre = std::floor(r.getY() + r.getHeight() / 2.0f);
            const double top = h % 2 == 0 ? centre : std::floor(t);
            const double bottom = h % 2 == 0 ? std::ceil(height - t) : std::ceil(r.getY() + r.getHeight() / 2.0f + t);
            const int left = Edge(std::floor(r.getX()));
            const int right = Edge(std::ceil(r.getRight()));
            g.excludeClipRegion({left, Edge(top), right - left, Edge(bottom) - Edge(top)});
        }
        DrawLevelGrid(g, mLevelMapping, {0.0f, 0.0f, width, height}, t);
    }
    for (std::size_t h = 0; h < mHandles.size(); ++h)
    {
        const juce::Rectangle<float>& r = mHandles[h];
        if (r.isEmpty())
            continue;
        const bool below = h % 2 == 0;
        const int ratioRole = 4 * static_cast<int>(h / 2) + (below ? kBelowRatio : kAboveRatio);
        const float ratio = PlainValue(ratioRole, below ? mBelowRatioMapping : mAboveRatioMapping);
        const float c = r.getY() + r.getHeight() / 2.0f;
        // The level at the handle's centre line, measured from the top.
        const float level = mLevelMapping.GetValue(1.0f - std::clamp(c / height, 0.0f, 1.0f));
        const juce::Range<float> range = ZoneRange(mLevelMapping, level, ratio, below);
        const MappingTools::PotardMapping zone = Rescaled(mLevelMapping, range.getStart(), range.getEnd());
        const juce::Rectangle<float> area = below ? juce::Rectangle<float>(r.getX(), c, r.getWidth(), height - c)
                                                  : juce::Rectangle<float>(r.getX(), 0.0f, r.getWidth(), c);
        DrawLevelGrid(g, zone, area, t);
        g.setColour(GetDrawable().GetForeground().GetColour());
        g.drawRect(below ? juce::Rectangle<float>(r.getX(), c, r.getWidth(), height + t - c)
                         : juce::Rectangle<float>(r.getX(), -t, r.getWidth(), c),
                   t);
    }
    g.setColour(GetDrawable().GetBorder().GetColour());
    g.drawLine(0.0f, s, width, s, t);
    g.drawLine(0.0f, height - s, width, height - s, t);
}

// ---------------------------------------------------------------- mouse

void MultiBandCompScreen::HoverAt(juce::Point<float> position)
{
    mHoverZone = ZoneAt(mHandles, position);
    SetTooltipFlag(mHoverZone != kNoZone);
}

void MultiBandCompScreen::PressAt(juce::Point<float> position)
{
    mDragStart = position;
    mValueAtDragStart = Value(mHoverZone);
}

void MultiBandCompScreen::DragTo(juce::Point<float> position, bool fine)
{
    if (mHoverZone == kNoZone)
        return;
    const bool ratio = IsRatio(mHoverZone);
    const float divisor =
        !ratio ? static_cast<float>(std::max(getHeight(), 1)) : (fine ? kFineRatioDragSpan : kRatioDragSpan);
    const float value = std::clamp(mValueAtDragStart - (position.y - mDragStart.y) / divisor, 0.0f, 1.0f);
    if (ratio)
    {
        Write(mHoverZone, value);
        mValueAtDragStart = value;
        mDragStart = position;
        return;
    }
    WriteThreshold(mHoverZone, value);
}

void MultiBandCompScreen::ResetHovered()
{
    if (mHoverZone == kNoZone)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(mHoverZone));
    if (controller == nullptr)
        return;
    const float value = controller->GetDefaultNormalizedValue();
    if (IsRatio(mHoverZone))
        Write(mHoverZone, value);
    else
        WriteThreshold(mHoverZone, value);
}

void MultiBandCompScreen::Write(int role, float value)
{
    if (!SetParamValue(static_cast<std::size_t>(role), value))
        return;
    // The parameter model does not report the screen's own edits back.
    UpdateViewFromModel(role);
}

void MultiBandCompScreen::WriteThreshold(int role, float value)
{
    Write(role, value);
    const bool below = SideOf(role) == kBelowThreshold;
    const int other = below ? role + 2 : role - 2;
    const float otherValue = Value(other);
    if ((below && value > otherValue) || (!below && value < otherValue))
        Write(other, value);
}

void MultiBandCompScreen::mouseMove(const juce::MouseEvent& event)
{
    HoverAt(event.position);
    if (mHoverZone == kNoZone)
        setMouseCursor(juce::MouseCursor::NormalCursor);
    else
        setMouseCursor(IsRatio(mHoverZone) ? juce::MouseCursor::DraggingHandCursor
                                           : juce::MouseCursor::UpDownResizeCursor);
}

void MultiBandCompScreen::mouseDown(const juce::MouseEvent& event)
{
    if (mHoverZone == kNoZone)
        return;
    if (IsRatio(mHoverZone))
        event.source.enableUnboundedMouseMovement(true, false);
    PressAt(event.position);
}

void MultiBandCompScreen::mouseDrag(const juce::MouseEvent& event)
{
    DragTo(event.position, event.mods.isCtrlDown() || event.mods.isRightButtonDown());
}

void MultiBandCompScreen::mouseUp(const juce::MouseEvent& event)
{
    if (IsRatio(mHoverZone))
        event.source.enableUnboundedMouseMovement(false, true);
}

void MultiBandCompScreen::mouseDoubleClick(const juce::MouseEvent&)
{
    ResetHovered();
}

void MultiBandCompScreen::SetAlphaColour(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || end == text.c_str() || errno != 0)
        return;
    mAlphaColour = static_cast<std::uint32_t>(value);
    repaint();
}

bool MultiBandCompScreen::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetAlphaColor")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>(
                         [this](const std::string& text) { SetAlphaColour(text); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
