#include "widgets/analysis/EQSpectrum.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"

#include "CException.h"
#include "stlutils.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The source this widget's errors name. */
constexpr const char* kEqSource = "jucequilvanelib/src/widgets/analysis/EQSpectrum";
constexpr double kEqFloatMax = std::numeric_limits<float>::max();

const char* const kEqNames[9] = {"Low Shelf Frequency",  "Low Shelf Gain",  "Low Shelf Curve",
                                 "Bell Frequency",       "Bell Gain",       "Bell Q",
                                 "High Shelf Frequency", "High Shelf Gain", "High Shelf Curve"};
const char* const kFilterNames[4] = {"Low Pass Frequency", "Low Pass Resonance", "High Pass Frequency",
                                     "High Pass Resonance"};
const char* const kHpLpNames[2] = {"High Pass Frequency", "Low Pass Frequency"};

/** The roles of a mode, in the order of their entries. */
std::vector<std::string> RolesOf(EQSpectrumMode mode)
{
    switch (mode)
    {
    case EQSpectrumMode::ForceEq:
        return {std::begin(kEqNames), std::end(kEqNames)};
    case EQSpectrumMode::ForceFilter:
        return {std::begin(kFilterNames), std::end(kFilterNames)};
    case EQSpectrumMode::SimpleHpLp:
        return {std::begin(kHpLpNames), std::end(kHpLpNames)};
    case EQSpectrumMode::Feedback:
        break;
    }
    return {};
}

float Exp2(float x)
{
    return std::exp2(x);
}
} // namespace

void EQSpectrum::EqResponse(const EqValues& v, const std::vector<float>& frequencies, std::vector<float>& out)
{
    const float aL = Exp2(0.0830482f * v.lowGain);
    const float aB = Exp2(0.0830482f * v.bellGain);
    const float aH = Exp2(0.0830482f * v.highGain);
    const float sL = 0.4f + 0.307f * v.lowCurve;
    const float sH = 0.4f + 0.307f * v.highCurve;
    const float bL = Exp2(-0.07474338f * v.lowCurve * v.lowGain);
    const float bH = Exp2(-0.07474338f * v.highCurve * v.highGain);
    const float q = std::clamp(v.bellQ, 0.0f, 1.0f);
    const float qB = 0.1f + 11.9f * (std::exp(5.0f * q) - 1.0f) / (std::exp(5.0f) - 1.0f);
    for (std::size_t k = 0; k < out.size(); ++k)
    {
        const float f = k < frequencies.size() ? frequencies[k] : 0.0f;
        const float xL = (f / v.lowFrequency) * (f / v.lowFrequency);
        const float xB = (f / v.bellFrequency) * (f / v.bellFrequency);
        const float xH = (f / v.highFrequency) * (f / v.highFrequency);
        const float ls = aL * aL * ((aL - xL) * (aL - xL) + aL * xL / (sL * sL)) /
                         ((1.0f - aL * xL) * (1.0f - aL * xL) + aL * xL / (sL * sL));
        const float lc =
            ((1.0f - xL) * (1.0f - xL) + 2.0f * bL * bL * xL) / ((1.0f - xL) * (1.0f - xL) + 2.0f * xL / (bL * bL));
        const float be = ((1.0f - xB) * (1.0f - xB) + aB * aB * xB / (qB * qB)) /
                         ((1.0f - xB) * (1.0f - xB) + xB / (aB * aB * qB * qB));
        const float hc =
            ((1.0f - xH) * (1.0f - xH) + 2.0f * bH * bH * xH) / ((1.0f - xH) * (1.0f - xH) + 2.0f * xH / (bH * bH));
        const float hs = aH * aH * ((1.0f - aH * xH) * (1.0f - aH * xH) + aH * xH / (sH * sH)) /
                         ((aH - xH) * (aH - xH) + aH * xH / (sH * sH));
        out[k] = 10.0f * (std::log10(ls) + std::log10(lc) + std::log10(be) + std::log10(hc) + std::log10(hs));
    }
}

void EQSpectrum::FilterResponse(const FilterValues& v, const std::vector<float>& frequencies, std::vector<float>& out)
{
    const auto resonance = [](float n) {
        const float x = std::clamp(n, 0.0f, 1.0f);
        return (std::exp(-2.26f * x) - 1.0f) / (std::exp(-2.26f) - 1.0f);
    };
    constexpr float kK = 1.9636412f;
    const float dL = (2.0f - kK * resonance(v.lowPassResonance)) * (2.0f - kK * resonance(v.lowPassResonance));
    const float dH = (2.0f - kK * resonance(v.highPassResonance)) * (2.0f - kK * resonance(v.highPassResonance));
    for (std::size_t k = 0; k < out.size(); ++k)
    {
        const float f = k < frequencies.size() ? frequencies[k] : 0.0f;
        float db = 0.0f;
        if (v.lowPassOn)
        {
            const float x = (f / v.lowPass) * (f / v.lowPass);
            db += 10.0f * std::log10(1.0f / ((1.0f - x) * (1.0f - x) + x * dL));
        }
        if (v.highPassOn)
        {
            const float x = (f / v.highPass) * (f / v.highPass);
            db += 10.0f * std::log10(x * x / ((1.0f - x) * (1.0f - x) + x * dH));
        }
        out[k] = db;
    }
}

EQSpectrum::EQSpectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::vector<unsigned>&& paramIds, std::size_t streamCount, EQSpectrumMode mode,
                       std::size_t filters)
    : Spectrum(name, generator, std::move(paramIds), 4.0f, streamCount), mMode(mode), mFirstOwn(streamCount),
      mFilterCount(filters)
{
    mFilterResponses.resize(filters);
    mFilterActive.assign(filters, 1);
    mFilterShown.assign(filters, 1);
    mFilterColours.assign(filters, juce::Colour(0xFFFFE4C4u));
    mFilterThickness.assign(filters, 4.0f);
    mFilterFades.assign(filters, ColourFade{});
}

void EQSpectrum::ColourFade::Advance()
{
    if (step == -1)
        return;
    const float progress = steps > 0 ? std::min(1.0f, static_cast<float>(step) / static_cast<float>(steps)) : 1.0f;
    current = from.interpolatedWith(target, easing == 1 ? progress * progress : progress);
    if (step >= steps)
    {
        step = -1;
        from = target;
        return;
    }
    ++step;
}

void EQSpectrum::ColourFade::TowardsColour(juce::Colour colour)
{
    if (step != -1)
        from = current;
    if (colour != target)
    {
        target = colour;
        step = 0;
    }
}

void EQSpectrum::ColourFade::Settle(juce::Colour colour)
{
    from = current = target = colour;
    step = -1;
}

namespace
{
juce::Colour SlotColour(const std::string& text)
{
    try
    {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, 16);
        if (used > 0 && value <= 0xFFFFFFFFul)
            return juce::Colour(static_cast<juce::uint32>(value));
    }
    catch (const std::exception&)
    {
    }
    return juce::Colour(0x00FFFFFFu);
}
} // namespace

bool EQSpectrum::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    const auto filterIndex = [this](int filter) {
        return filter >= 1 && static_cast<std::size_t>(filter) <= mFilterShown.size()
                   ? static_cast<std::size_t>(filter - 1)
                   : mFilterShown.size();
    };
    if (name == "DisplayFilter")
        RegisterSlot(name, e_void_int_int, SlotFunction<void(int, int)>([this, filterIndex](int filter, int show) {
                         const std::size_t i = filterIndex(filter);
                         if (i < mFilterShown.size())
                         {
                             mFilterShown[i] = show >= 1 ? 1 : 0;
                             // A hidden curve goes at once; shown again, it fades in.
                             if (show < 1)
                                 mFilterFades[i].Settle(mFilterColours[i].withAlpha(static_cast<juce::uint8>(0)));
                             else
                                 mFilterFades[i].TowardsColour(mFilterColours[i]);
                             PublishLayers();
                         }
                         repaint();
                     }));
    else if (name == "FillBetweenFilters")
        RegisterSlot(
            name, e_void_string_int,
            SlotFunction<void(const std::string&, int)>([this](const std::string& pair, int on) {
                std::vector<std::string> parts;
                stlutils::Split(pair, parts, ",", true);
                int a = 0;
                int b = 0;
                try
                {
                    if (parts.size() < 2)
                        return;
                    a = std::stoi(parts[0]);
                    b = std::stoi(parts[1]);
                }
                catch (const std::exception&)
                {
                    return;
                }
                // Pairs name curves that exist, from 1.
                if (a < 1 || b < 1 || static_cast<std::size_t>(a) > mFilterCount ||
                    static_cast<std::size_t>(b) > mFilterCount)
                    return;
                const std::pair<std::size_t, std::size_t> wanted{a - 1, b - 1};
                const auto found = std::find_if(mFillPairs.begin(), mFillPairs.end(), [&wanted](const auto& listed) {
                    return listed == wanted || (listed.first == wanted.second && listed.second == wanted.first);
                });
                if (on != 0 && found == mFillPairs.end())
                {
                    mFillPairs.push_back(wanted);
                    mFillFade.TowardsColour(mFillColour);
                }
                else if (on == 0 && found != mFillPairs.end())
                {
                    mFillPairs.erase(found);
                    // The fill colour is shared: every other fill goes too until one fades in.
                    mFillFade.Settle(mFillColour.withAlpha(static_cast<juce::uint8>(0)));
                }
                else
                    return;
                PublishLayers();
                repaint();
            }));
    else if (name == "SetFillBetweenFiltersColor")
        RegisterSlot(name, e_void_string, SlotFunction<void(const std::string&)>([this](const std::string& colour) {
                         mFillColour = SlotColour(colour);
                         mFillFade.TowardsColour(mFillColour);
                         PublishLayers();
                         repaint();
                     }));
    else if (name == "SetFilterMindB" || name == "SetFilterMaxdB")
        RegisterSlot(
            name, e_void_int,
            SlotFunction<void(int)>([this, target = name == "SetFilterMindB" ? &mFilterMinDb : &mFilterMaxDb](int db) {
                *target = static_cast<float>(db);
                repaint();
            }));
    else if (name == "SetFilterColor")
        RegisterSlot(
            name, e_void_string_int,
            SlotFunction<void(const std::string&, int)>([this, filterIndex](const std::string& colour, int filter) {
                const std::size_t i = filterIndex(filter);
                if (i < mFilterColours.size())
                {
                    mFilterColours[i] = SlotColour(colour);
                    mFilterFades[i].TowardsColour(mFilterColours[i]);
                    PublishLayers();
                }
                repaint();
            }));
    else if (name == "SetControlPointsColor" || name == "SetFilterControlSelectedPointBorderColor")
        RegisterSlot(name, e_void_string,
                     SlotFunction<void(const std::string&)>(
                         [this, target = name == "SetControlPointsColor"
                                             ? &mControlPointsColour
                                             : &mSelectedPointBorderColour](const std::string& colour) {
                             *target = SlotColour(colour);
                             repaint();
                         }));
    else
        return Spectrum::RegisterSlotImpl(name);
    return true;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
EQSpectrum::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<int> ids = declared.mParamIds;
    std::vector<std::string> titles = declared.mParamTitles;
    if (ids.empty() && declared.mMainParamId != DeclarativeUI::kNoParamId)
    {
        ids.push_back(declared.mMainParamId);
        titles.emplace_back();
    }
    const std::size_t n = ids.size();
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto required = [&](const char* attribute) {
        XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback(attribute, element, style), kEqSource, __LINE__,
                                   attribute, name);
        return static_cast<std::size_t>(
            std::max(0, XMLUtils::GetIntAttributeMax(attribute, element, style, shared, 0, INT_MAX)));
    };
    const std::size_t streams = required("nb-spectrum-streams");
    const bool edited = XMLUtils::GetBoolAttribute("edited-band-param", element, style, shared, false);
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("filter-curve-type", element, style), kEqSource,
                               __LINE__, "filter-curve-type", name);
    const std::string type = XMLUtils::GetExpandedAttribute(element, "filter-curve-type", shared, "", style);
    static const char* const kModes[] = {"feedback", "force-eq", "force-filter", "simple-hp-lp"};
    const auto found = std::find(std::begin(kModes), std::end(kModes), type);
    if (found == std::end(kModes))
        return nullptr;
    const auto mode = static_cast<EQSpectrumMode>(found - std::begin(kModes));
    const auto fail = [&](const std::string& message) { throw CException(name + message, kEqSource, __LINE__); };
    if (streams == 0)
        fail(": nb-spectrum-streams must be at least 1.");
    std::vector<unsigned> entries;
    std::size_t filters = 1;
    if (mode == EQSpectrumMode::Feedback)
    {
        filters = required("nb-filter-feedbacks");
        if (n < streams + filters + 1)
            fail(": not enough stream/feedback parameters provided. nb-spectrum-streams = " + std::to_string(streams) +
                 " . nb-filter-feedbacks = " + std::to_string(filters));
        // Every declared id has its place: the streams, the curves, the point count.
        if (n > streams + filters + 1)
            fail(": too many stream/feedback parameters provided: " + std::to_string(n) + " for " +
                 std::to_string(streams + filters + 1) + ".");
        for (const int id : ids)
            entries.push_back(static_cast<unsigned>(id));
    }
    else
    {
        const std::vector<std::string> roles = RolesOf(mode);
        const std::size_t needed = streams + roles.size() + (mode == EQSpectrumMode::SimpleHpLp ? 0 : edited ? 1 : 0);
        if (n < needed)
            fail(mode == EQSpectrumMode::ForceEq ? ": not enough spectrum stream + force EQ parameters provided."
                 : mode == EQSpectrumMode::ForceFilter
                     ? ": not enough spectrum stream + force Filter parameters provided."
                     : ": not enough spectrum stream + Hp Lp parameters provided.");
        if (titles.size() != n)
            fail(": Each parameter must be named.");
        const std::string unknown = mode == EQSpectrumMode::ForceEq ? ": unknown parameter for force-eq mode."
                                    : mode == EQSpectrumMode::ForceFilter
                                        ? ": unknown parameter for force-filter mode."
                                        : ": unknown parameter for simple-hp-lp mode.";
        constexpr int kUnset = std::numeric_limits<int>::min();
        std::vector<int> streamIds(streams, kUnset);
        std::vector<int> roleIds(roles.size(), kUnset);
        int editedId = kUnset;
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::string& title = titles[i];
            const auto role = std::find(roles.begin(), roles.end(), title);
            int* slot = nullptr;
            if (role != roles.end())
                slot = &roleIds[static_cast<std::size_t>(role - roles.begin())];
            else if (title == "Edited_Band" && mode != EQSpectrumMode::SimpleHpLp)
                slot = &editedId;
            else if (title.compare(0, 15, "Spectrum Stream") == 0)
            {
                std::size_t used = 0;
                int k = 0;
                try
                {
                    k = title.size() > 16 ? std::stoi(title.substr(16), &used) : 0;
                }
                catch (const std::exception&)
                {
                    fail(unknown);
                }
                if (used == 0 || 16 + used != title.size())
                    fail(unknown);
                if (k < 1 || static_cast<std::size_t>(k) > streams)
                    fail(": " + title + " lies outside the " + std::to_string(streams) + " spectrum streams.");
                slot = &streamIds[static_cast<std::size_t>(k - 1)];
            }
            else
                fail(unknown);
            if (*slot != kUnset)
                fail(": parameter " + title + " is given twice.");
            *slot = ids[i];
        }
        for (std::size_t k = 0; k < streams; ++k)
            if (streamIds[k] == kUnset)
                fail(": parameter Spectrum Stream " + std::to_string(k + 1) + " is missing.");
        for (std::size_t r = 0; r < roles.size(); ++r)
            if (roleIds[r] == kUnset)
                fail(": parameter " + roles[r] + " is missing.");
        if (edited && editedId == kUnset && mode != EQSpectrumMode::SimpleHpLp)
            fail(": parameter Edited_Band is missing.");
        for (const int id : streamIds)
            entries.push_back(static_cast<unsigned>(id));
        for (const int id : roleIds)
            entries.push_back(static_cast<unsigned>(id));
        if (edited && editedId != kUnset)
            entries.push_back(static_cast<unsigned>(editedId));
    }
    auto widget =
        std::make_unique<EQSpectrum>(name, shared.mParamGenerator, std::move(entries), streams, mode, filters);
    if (mode == EQSpectrumMode::Feedback)
        widget->mPointCountEntry = static_cast<int>(streams + filters);
    else if (edited && mode != EQSpectrumMode::SimpleHpLp)
    {
        widget->mEditedBandEntry = static_cast<int>(streams + RolesOf(mode).size());
        widget->mEditedBand = 0;
    }
    widget->SetSpecificAttributes(element, name, shared, mode == EQSpectrumMode::Feedback ? n : streams);
    return widget;
}

void EQSpectrum::SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& id,
                                       DeclarativeUI::SShared& shared, std::size_t streamCount)
{
    Spectrum::SetSpecificAttributes(element, id, shared, streamCount);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto number = [&](const std::string& name, double fallback) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, element, style, shared, fallback, kEqFloatMax));
    };
    const auto colour = [&](const std::string& name, juce::Colour fallback) {
        return AColour::FindColourAttribute(name, element, style, shared).value_or(fallback);
    };
    const float thickness = number("filter-curve-thickness", 4.0);
    for (std::size_t i = 0; i < mFilterCount; ++i)
    {
        const std::string suffix = mFilterCount == 1 ? std::string() : "-" + std::to_string(i + 1);
        mFilterColours[i] = colour("filter-color" + suffix, juce::Colour(0xFFFFE4C4u));
        mFilterThickness[i] = mFilterCount == 1 ? thickness : number("filter-curve-thickness" + suffix, thickness);
        XMLUtils::GetIntAttributeMax("filter-use-filling-alpha" + suffix, element, style, shared, 0, 255);
    }
    mRightClickControl = XMLUtils::GetBoolAttribute("enable-right-click-control", element, style, shared, false);
    mFilterMinDb = number("filter-min-db", -30.0);
    mFilterMaxDb = number("filter-max-db", 20.0);
    mLegendColour = colour("filter-legend-color", juce::Colour(0xFFFFE4C4u));
    mFillColour = colour("fill-between-filters-color", juce::Colour(0xFFFFE4C4u));
    mControlPointsColour = colour("filter-control-points-color", juce::Colour(0xFFFFFFFFu));
    mSelectedPointFillColour = colour("filter-control-selected-point-fill-color", juce::Colour(0xFF555555u));
    mSelectedPointBorderColour = colour("filter-control-selected-point-border-color", juce::Colour(0xFF555555u));
    if (const rapidxml::xml_attribute<>* fill = element->first_attribute("fill-between-filters"))
    {
        const std::string text = fill->value();
        const std::size_t comma = text.find(',');
        int a = 0;
        int b = 0;
        bool read = comma != std::string::npos;
        try
        {
            if (read)
            {
                a = std::stoi(text.substr(0, comma));
                b = std::stoi(text.substr(comma + 1));
            }
        }
        catch (const std::exception&)
        {
            read = false;
        }
        if (!read)
            throw CException(id + ": fill-between-filters needs two filter numbers: " + text, kEqSource, __LINE__);
        if (a < 1 || b < 1 || static_cast<std::size_t>(a) > mFilterCount || static_cast<std::size_t>(b) > mFilterCount)
            throw CException(id + ": fill-between-filters names a filter outside 1 to " + std::to_string(mFilterCount) +
                                 ": " + text,
                             kEqSource, __LINE__);
        mFillPairs.emplace_back(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - 1));
    }
    // The fades' length in drawn frames, one frame a pull period.
    const double fadeIn = number("fill-between-filters-fadein", 0.0);
    const int steps = std::max(1, static_cast<int>(fadeIn / static_cast<double>(std::max(1, mPullPeriodMs))));
    const auto prepare = [steps](ColourFade& fade) {
        fade.from = fade.current = fade.target;
        fade.steps = steps;
        fade.step = -1;
        fade.easing = 1;
    };
    prepare(mFillFade);
    for (ColourFade& fade : mFilterFades)
        prepare(fade);
    mSimpleCircleStyle = XMLUtils::GetExpandedAttribute(element, "point-style", shared, "", style) == "simple-circle";
    mResetFrequency = XMLUtils::GetBoolAttribute("reset-frequency", element, style, shared, true);
}

int EQSpectrum::GetControlPointCount() const
{
    switch (mMode)
    {
    case EQSpectrumMode::ForceEq:
        return 3;
    case EQSpectrumMode::ForceFilter:
    case EQSpectrumMode::SimpleHpLp:
        return 2;
    case EQSpectrumMode::Feedback:
        break;
    }
    return 0;
}

int EQSpectrum::FrequencyEntry(int band) const
{
    const auto first = static_cast<int>(mFirstOwn);
    switch (mMode)
    {
    case EQSpectrumMode::ForceEq:
        return first + 3 * band;
    case EQSpectrumMode::ForceFilter:
        return first + 2 * band;
    case EQSpectrumMode::SimpleHpLp:
        return first + band;
    case EQSpectrumMode::Feedback:
        break;
    }
    return -1;
}

int EQSpectrum::LevelEntry(int band) const
{
    const auto first = static_cast<int>(mFirstOwn);
    if (mMode == EQSpectrumMode::ForceEq)
        return first + 3 * band + 1;
    if (mMode == EQSpectrumMode::ForceFilter)
        return first + 2 * band + 1;
    return -1;
}

int EQSpectrum::ThirdEntry(int band) const
{
    return mMode == EQSpectrumMode::ForceEq ? static_cast<int>(mFirstOwn) + 3 * band + 2 : -1;
}

float EQSpectrum::PlainValue(int entry) const
{
    const DeclarativeUI::IParameterController* controller =
        entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    if (controller == nullptr)
        return 0.0f;
    return controller->GetMapping().GetValue(controller->GetNormalizedValue());
}

float EQSpectrum::NormalisedOf(int entry, float plain) const
{
    const DeclarativeUI::IParameterController* controller =
        entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    if (controller == nullptr)
        return 0.0f;
    return controller->GetMapping().GetPosition(plain);
}

juce::Point<float> EQSpectrum::GetControlPointPosition(int band) const
{
    const auto p = static_cast<float>(mNbPoints);
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float f = PlainValue(FrequencyEntry(band));
    float x = 0.0f;
    if (mLogFrequencyAxis)
    {
        const float span = FastLog10(mFHigh / mFLow);
        x = span != 0.0f && f > 0.0f ? (p - 1.0f) * FastLog10(f / mFLow) / span : 0.0f;
    }
    else
        x = mFHigh != mFLow ? (p - 1.0f) * (f - mFLow) / (mFHigh - mFLow) : 0.0f;
    float y = 0.0f;
    const DeclarativeUI::IParameterController* level =
        LevelEntry(band) >= 0 ? GetParamController(static_cast<std::size_t>(LevelEntry(band))) : nullptr;
    switch (mMode)
    {
    case EQSpectrumMode::ForceEq:
        y = level != nullptr ? height * level->GetNormalizedValue() : 0.0f;
        break;
    case EQSpectrumMode::ForceFilter:
        y = level != nullptr ? height * (0.5f + 0.5f * level->GetNormalizedValue()) : 0.0f;
        break;
    case EQSpectrumMode::SimpleHpLp:
        x += width * mPaddingRatio;
        y = 0.8f * height;
        break;
    case EQSpectrumMode::Feedback:
        break;
    }
    return {x, y};
}

bool EQSpectrum::IsUnder(int band, juce::Point<int> mouse) const
{
    const juce::Point<float> p = GetControlPointPosition(band);
    const float reach = 20.0f * GetRenderScale();
    const float dx = static_cast<float>(mouse.x) - p.x;
    const float dy = static_cast<float>(mouse.y) - std::abs(p.y - static_cast<float>(getHeight()));
    return dx * dx + dy * dy < reach * reach;
}

int EQSpectrum::HitTest(juce::Point<int> mouse) const
{
    switch (mMode)
    {
    case EQSpectrumMode::ForceEq:
        for (const int b : {0, 1, 2})
            if (IsUnder(b, mouse))
                return b;
        break;
    case EQSpectrumMode::ForceFilter:
        for (const int b : {0, 1})
            if (IsUnder(b, mouse))
                return b;
        break;
    case EQSpectrumMode::SimpleHpLp:
        // The low pass first: where both points lie close, it wins.
        for (const int b : {1, 0})
            if (IsUnder(b, mouse))
                return b;
        break;
    case EQSpectrumMode::Feedback:
        break;
    }
    return -1;
}

void EQSpectrum::UpdateViewFromModel(int index)
{
    if (index < 0)
        return;
    const auto entry = static_cast<std::size_t>(index);
    if (entry < mFirstOwn)
    {
        Spectrum::UpdateViewFromModel(index);
        return;
    }
    if (mMode == EQSpectrumMode::Feedback && entry < mFirstOwn + mFilterCount)
    {
        const std::size_t i = entry - mFirstOwn;
        const DeclarativeUI::IParameterController* controller = GetParamController(entry);
        if (controller == nullptr)
            return;
        const std::string block = controller->GetDataAsString();
        const std::size_t count = block.size() / sizeof(float);
        mFilterResponses[i].resize(count);
        if (count > 0)
            std::memcpy(mFilterResponses[i].data(), block.data(), count * sizeof(float));
        double sum = 0.0;
        for (const float value : mFilterResponses[i])
            sum += value;
        mFilterActive[i] = sum < 60.0 * static_cast<double>(count) ? 1 : 0;
        PublishLayers();
        if (mFilterShown[i] != 0)
            repaint();
        return;
    }
    if (static_cast<int>(index) == mEditedBandEntry)
    {
        if (const DeclarativeUI::IParameterController* controller = GetParamController(entry))
            mEditedBand = controller->GetDiscreteIndex();
        PublishLayers();
        repaint();
        return;
    }
    mResponseDirty = true;
    PublishLayers();
    RequestOpenGLRepaint();
}

void EQSpectrum::RefreshResponse()
{
    const std::size_t width = static_cast<std::size_t>(std::max(0, getWidth()));
    if (mMode == EQSpectrumMode::ForceEq && width > 0)
    {
        EqValues v;
        float* plain[] = {&v.lowFrequency, &v.lowGain,       nullptr,     &v.bellFrequency, &v.bellGain,
                          nullptr,         &v.highFrequency, &v.highGain, nullptr};
        for (int r = 0; r < 9; ++r)
            if (plain[r] != nullptr)
                *plain[r] = PlainValue(static_cast<int>(mFirstOwn) + r);
        const auto normalised = [&](int r) {
            const DeclarativeUI::IParameterController* c = GetParamController(mFirstOwn + static_cast<std::size_t>(r));
            return c != nullptr ? c->GetNormalizedValue() : 0.0f;
        };
        v.lowCurve = normalised(2);
        v.bellQ = normalised(5);
        v.highCurve = normalised(8);
        mFilterResponses[0].resize(width);
        EqResponse(v, mPointFrequencies, mFilterResponses[0]);
    }
    else if (mMode == EQSpectrumMode::ForceFilter && width > 0)
    {
        FilterValues v;
        v.lowPass = PlainValue(static_cast<int>(mFirstOwn));
        v.highPass = PlainValue(static_cast<int>(mFirstOwn) + 2);
        const auto normalised = [&](std::size_t r) {
            const DeclarativeUI::IParameterController* c = GetParamController(mFirstOwn + r);
            return c != nullptr ? c->GetNormalizedValue() : 0.0f;
        };
        v.lowPassResonance = normalised(1);
        v.highPassResonance = normalised(3);
        const DeclarativeUI::IParameterController* lp = GetParamController(mFirstOwn);
        const DeclarativeUI::IParameterController* hp = GetParamController(mFirstOwn + 2);
        v.lowPassOn = lp == nullptr || v.lowPass < lp->GetMapping().GetMaximum();
        v.highPassOn = hp == nullptr || v.highPass > hp->GetMapping().GetMinimum();
        mFilterResponses[0].resize(width);
        FilterResponse(v, mPointFrequencies, mFilterResponses[0]);
    }
    mResponseDirty = false;
    PublishLayers();
}

bool EQSpectrum::IsCurveDrawn(std::size_t filter) const
{
    const auto width = static_cast<std::size_t>(std::max(0, getWidth()));
    return filter < mFilterCount && mFilterResponses[filter].size() == width && width > 0 &&
           mFilterActive[filter] != 0 && (mFilterShown[filter] != 0 || mFilterFades[filter].Runs());
}

bool EQSpectrum::IsFillDrawn(std::size_t pair) const
{
    if (pair >= mFillPairs.size())
        return false;
    const auto [a, b] = mFillPairs[pair];
    if (a >= mFilterCount || b >= mFilterCount || mFilterActive[a] == 0 || mFilterActive[b] == 0)
        return false;
    const auto width = static_cast<std::size_t>(std::max(0, getWidth()));
    return mFilterResponses[a].size() == width && mFilterResponses[b].size() == width && width > 0 &&
           ((mFilterShown[a] != 0 && mFilterShown[b] != 0) || mFillFade.Runs());
}

void EQSpectrum::AdvanceFades()
{
    bool moved = false;
    for (std::size_t i = 0; i < mFilterCount; ++i)
        if (mFilterFades[i].Runs() && IsCurveDrawn(i))
        {
            mFilterFades[i].Advance();
            moved = true;
        }
    // The fill's fade moves once for each fill drawn.
    for (std::size_t p = 0; p < mFillPairs.size(); ++p)
        if (mFillFade.Runs() && IsFillDrawn(p))
        {
            mFillFade.Advance();
            moved = true;
        }
    if (moved)
    {
        PublishLayers();
        RequestOpenGLRepaint();
    }
}

void EQSpectrum::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    if (mMode != EQSpectrumMode::SimpleHpLp || mEditedBand < 0)
        return;
    const int entry = FrequencyEntry(mEditedBand == 0 ? 0 : 1);
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(entry));
    if (controller == nullptr)
        return;
    TooltipEntry line;
    line.mParamId = static_cast<int>(controller->GetParamId());
    line.mTitle = GetTitleText();
    char text[30];
    std::snprintf(text, sizeof(text), "%.0f %s", static_cast<double>(PlainValue(entry)),
                  controller->GetUnitText().c_str());
    line.mText = text;
    entries.push_back(std::move(line));
}

void EQSpectrum::FillDescriptionEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    if (mMode != EQSpectrumMode::SimpleHpLp || mEditedBand < 0)
        return;
    const DeclarativeUI::IParameterController* controller =
        GetParamController(static_cast<std::size_t>(FrequencyEntry(mEditedBand == 0 ? 0 : 1)));
    if (controller == nullptr)
        return;
    TooltipEntry line;
    line.mParamId = static_cast<int>(controller->GetParamId());
    line.mTitle = controller->GetName();
    line.mText = controller->GetValueText();
    entries.push_back(std::move(line));
}

void EQSpectrum::timerCallback()
{
    Spectrum::timerCallback();
    AdvanceFades();
    if (mResponseDirty && isShowing())
    {
        RefreshResponse();
        RequestOpenGLRepaint();
    }
}

void EQSpectrum::ApplyWidth()
{
    Spectrum::ApplyWidth();
    const int width = getWidth();
    // The engine learns how many points (one per pixel column) a curve needs.
    if (mPointCountEntry >= 0)
        if (DeclarativeUI::IParameterController* count = GetParamController(static_cast<std::size_t>(mPointCountEntry)))
            count->SendToEngine(count->GetMapping().GetPosition(static_cast<float>(width)));
    mCurvePoints.reserve(static_cast<std::size_t>(std::max(0, width)));
    mStrip.reserve(14 * static_cast<std::size_t>(std::max(0, width)) + 28);
    if (mMode != EQSpectrumMode::Feedback)
        mResponseDirty = true;
    for (std::size_t i = 0; i < mFilterCount; ++i)
        mFilterFades[i].Settle(mFilterColours[i]);
    mFillFade.Settle(mFillPairs.empty() ? mFillColour.withAlpha(static_cast<juce::uint8>(0)) : mFillColour);
    PublishLayers();
}

void EQSpectrum::PublishLayers()
{
    Layers& layers = mLayers.Back();
    layers.mResponses.resize(mFilterCount);
    layers.mDrawn.resize(mFilterCount);
    layers.mColours.resize(mFilterCount);
    for (std::size_t i = 0; i < mFilterCount; ++i)
    {
        layers.mResponses[i].assign(mFilterResponses[i].begin(), mFilterResponses[i].end());
        layers.mDrawn[i] = IsCurveDrawn(i) ? 1 : 0;
        layers.mColours[i] = mFilterFades[i].current;
    }
    layers.mFillColour = mFillFade.current;
    layers.mFillPairs = mFillPairs;
    layers.mFillDrawn.resize(mFillPairs.size());
    for (std::size_t p = 0; p < mFillPairs.size(); ++p)
        layers.mFillDrawn[p] = IsFillDrawn(p) ? 1 : 0;
    const int count = GetControlPointCount();
    layers.mPoints.resize(static_cast<std::size_t>(count));
    layers.mHovered.resize(static_cast<std::size_t>(count));
    for (int b = 0; b < count; ++b)
    {
        layers.mPoints[static_cast<std::size_t>(b)] = GetControlPointPosition(b);
        layers.mHovered[static_cast<std::size_t>(b)] = IsUnder(b, mLastMouse) ? 1 : 0;
    }
    layers.mSelected = mEditedBand;
    if (mMode == EQSpectrumMode::SimpleHpLp)
    {
        layers.mHighPass = PlainValue(FrequencyEntry(0));
        layers.mLowPass = PlainValue(FrequencyEntry(1));
    }
    layers.mWidth = getWidth();
    layers.mHeight = getHeight();
    layers.mSerial = ++mLayersPublished;
    mLayers.Publish();
}

void EQSpectrum::PaintBackground(juce::Graphics& g)
{
    Spectrum::PaintBackground(g);
    const float h = LabelHeight();
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    if (!(mFilterMaxDb > mFilterMinDb))
        return;
    g.setColour(mLegendColour);
    g.setFont(GetDrawable().GetTextPart().GetFont().withHeight(h));
    const int t = static_cast<int>(mFilterMaxDb);
    const int b = static_cast<int>(mFilterMinDb);
    for (int v = t - t % DbLinesInterval(); v > b; v -= DbLinesInterval())
    {
        if (v == t)
            continue;
        const float y = (mFilterMaxDb - static_cast<float>(v)) * height / (mFilterMaxDb - mFilterMinDb);
        if (y > 1.1f * h)
            g.drawText(std::to_string(v) + "dB", juce::Rectangle<float>(width - 3.0f * h, y - h / 2.0f, 3.0f * h, h),
                       juce::Justification::centredRight, false);
    }
}

void EQSpectrum::CollectPictureState(std::vector<std::uint32_t>& state)
{
    Spectrum::CollectPictureState(state);
    state.push_back(mLayers.Latest().mSerial);
    state.push_back(Bits(mFilterMinDb));
    state.push_back(Bits(mFilterMaxDb));
    for (const juce::Colour colour : mFilterColours)
        state.push_back(colour.getARGB());
    for (const float thickness : mFilterThickness)
        state.push_back(Bits(thickness));
    for (const auto& [a, b] : mFillPairs)
    {
        state.push_back(static_cast<std::uint32_t>(a));
        state.push_back(static_cast<std::uint32_t>(b));
    }
    for (const juce::Colour colour :
         {mFillColour, mControlPointsColour, mSelectedPointFillColour, mSelectedPointBorderColour})
        state.push_back(colour.getARGB());
    const Layers& drawn = mLayers.Latest();
    for (const juce::Colour colour : drawn.mColours)
        state.push_back(colour.getARGB());
    state.push_back(drawn.mFillColour.getARGB());
}

void EQSpectrum::DrawPicture()
{
    using namespace juce::gl;
    Spectrum::DrawPicture();
    const Layers& layers = mLayers.Latest();
    const auto width = static_cast<float>(layers.mWidth);
    const auto height = static_cast<float>(layers.mHeight);
    if (layers.mWidth <= 0 || layers.mHeight <= 0)
        return;
    OpenGLGraphicalUtility::SetPixelProjection(width, height);
    const float s = GetRenderScale();
    const float range = mFilterMaxDb - mFilterMinDb;
    const auto strip = [&](juce::Colour colour) {
        OpenGLGraphicalUtility::SetColour(colour);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, mStrip.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mStrip.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    };
    const auto curveY = [&](float db) { return range != 0.0f ? height * (db - mFilterMinDb) / range : 0.0f; };
    for (std::size_t i = 0; i < layers.mResponses.size() && i < mFilterColours.size(); ++i)
    {
        if (layers.mDrawn[i] == 0)
            continue;
        mCurvePoints.clear();
        const std::vector<float>& response = layers.mResponses[i];
        for (std::size_t k = 0; k < response.size(); ++k)
            mCurvePoints.emplace_back(static_cast<float>(k), curveY(response[k]));
        OpenGLGraphicalUtility::PathToVertices(mCurvePoints, mStrip, s * mFilterThickness[i]);
        strip(i < layers.mColours.size() ? layers.mColours[i] : mFilterColours[i]);
    }
    for (std::size_t p = 0; p < layers.mFillPairs.size() && p < layers.mFillDrawn.size(); ++p)
    {
        const auto [a, b] = layers.mFillPairs[p];
        if (layers.mFillDrawn[p] == 0 || a >= layers.mResponses.size() || b >= layers.mResponses.size())
            continue;
        const std::vector<float>& ra = layers.mResponses[a];
        const std::vector<float>& rb = layers.mResponses[b];
        glBegin(GL_QUADS);
        OpenGLGraphicalUtility::SetColour(layers.mFillColour);
        for (std::size_t j = 0; j + 1 < ra.size() && j + 1 < rb.size(); ++j)
        {
            const auto x0 = static_cast<float>(j);
            glVertex2f(x0, curveY(ra[j]));
            glVertex2f(x0 + 1.0f, curveY(ra[j + 1]));
            glVertex2f(x0 + 1.0f, curveY(rb[j + 1]));
            glVertex2f(x0, curveY(rb[j]));
        }
        glEnd();
    }
    if (mMode == EQSpectrumMode::SimpleHpLp && layers.mPoints.size() == 2)
    {
        const juce::Point<float> p0 = layers.mPoints[0];
        const juce::Point<float> p1 = layers.mPoints[1];
        const float d = width * mPaddingRatio;
        mCurvePoints.clear();
        mCurvePoints.emplace_back(p0.x - d, 0.0f);
        if (layers.mHighPass < layers.mLowPass)
        {
            mCurvePoints.push_back(p0);
            mCurvePoints.push_back(p1);
        }
        else if (layers.mHighPass == layers.mLowPass || d <= 0.0f || p0.y + p1.y <= 0.0f)
            mCurvePoints.push_back(p0);
        else
            mCurvePoints.emplace_back(((p1.x + d) * p1.y + (p0.x - d) * p0.y) / (p0.y + p1.y),
                                      (p1.x + 2.0f * d - p0.x) * p0.y * p1.y / (d * (p0.y + p1.y)));
        mCurvePoints.emplace_back(p1.x + d, 0.0f);
        OpenGLGraphicalUtility::PathToVertices(mCurvePoints, mStrip, s * mFilterThickness[0]);
        strip(mFilterColours[0]);
    }
    for (std::size_t b = 0; b < layers.mPoints.size(); ++b)
    {
        const juce::Point<float> p = layers.mPoints[b];
        const bool hovered = layers.mHovered[b] != 0;
        const bool selected = static_cast<int>(b) == layers.mSelected;
        if (mSimpleCircleStyle)
        {
            if (!selected)
                OpenGLGraphicalUtility::FillEllipse(mControlPointsColour, p, (hovered ? 16.0f : 9.0f) * s,
                                                    (hovered ? 16.0f : 9.0f) * s);
            else
            {
                const juce::Colour fill =
                    hovered ? mSelectedPointFillColour : mSelectedPointFillColour.withMultipliedBrightness(0.5f);
                OpenGLGraphicalUtility::FillEllipse(fill, p, 16.0f * s, 16.0f * s);
                OpenGLGraphicalUtility::DrawEllipseOutline(mSelectedPointBorderColour, p, 16.0f * s, 16.0f * s,
                                                           2.0f * s);
            }
        }
        else if (hovered || selected)
        {
            OpenGLGraphicalUtility::DrawEllipseOutline(mControlPointsColour, p, 20.0f * s, 20.0f * s, 2.0f * s);
            OpenGLGraphicalUtility::FillEllipse(mControlPointsColour, p, 8.0f * s, 8.0f * s);
        }
        else
        {
            OpenGLGraphicalUtility::DrawEllipseOutline(mControlPointsColour, p, 14.0f * s, 14.0f * s, 2.0f * s);
            OpenGLGraphicalUtility::DrawEllipseOutline(mControlPointsColour, p, 8.0f * s, 8.0f * s, 2.0f * s);
        }
    }
    glMatrixMode(GL_PROJECTION);
}

void EQSpectrum::mouseMove(const juce::MouseEvent& event)
{
    mLastMouse = event.getPosition();
    PublishLayers();
    RequestOpenGLRepaint();
}

void EQSpectrum::BeginGesture(int band)
{
    EndGesture();
    for (const int entry : {FrequencyEntry(band), LevelEntry(band), ThirdEntry(band)})
        if (entry >= 0)
            if (DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(entry)))
            {
                // A handle moves up to three of the band's values: each keeps a gesture
                // open while the drag lasts.
                controller->BeginJointEdit();
                mGesture.push_back(entry);
            }
}

void EQSpectrum::EndGesture()
{
    for (const int entry : mGesture)
        if (DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(entry)))
            controller->EndEdit();
    mGesture.clear();
}

void EQSpectrum::Perform(int entry, float value)
{
    DeclarativeUI::IParameterController* controller =
        entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    if (controller == nullptr)
        return;
    // Inside a drag, a step of the open host edit; otherwise one edit of its own.
    if (std::find(mGesture.begin(), mGesture.end(), entry) != mGesture.end())
        controller->PerformEdit(value);
    else
        controller->SetNormalizedValue(value);
}

void EQSpectrum::mouseDown(const juce::MouseEvent& event)
{
    const juce::Point<float> at = event.mouseDownPosition;
    mLastMouse = {static_cast<int>(std::nearbyint(at.x)), static_cast<int>(std::nearbyint(at.y))};
    const int y = getHeight() - mLastMouse.y;
    const int band = HitTest(mLastMouse);
    if (band >= 0)
    {
        const juce::Point<float> p = GetControlPointPosition(band);
        mDraggedPoint = band;
        mEditedBand = band;
        mDragOffset = {static_cast<int>(p.x) - mLastMouse.x, y - static_cast<int>(p.y)};
        BeginGesture(band);
    }
    else
    {
        mDraggedPoint = -1;
        mDragOffset = {0, 0};
    }
    if (mEditedBand >= 0 && mEditedBandEntry >= 0)
        if (DeclarativeUI::IParameterController* controller =
                GetParamController(static_cast<std::size_t>(mEditedBandEntry)))
            controller->SetNormalizedValue(static_cast<float>(mEditedBand) /
                                           (mMode == EQSpectrumMode::ForceEq ? 2.0f : 1.0f));
    PublishLayers();
    RequestOpenGLRepaint();
}

void EQSpectrum::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled() || mDraggedPoint < 0)
        return;
    mLastMouse = event.getPosition();
    const int b = mDraggedPoint;
    const int width = getWidth();
    const int height = getHeight();
    int xt = mLastMouse.x + mDragOffset.x;
    int j = 0;
    if (mMode == EQSpectrumMode::SimpleHpLp)
    {
        const float d = mPaddingRatio * static_cast<float>(width);
        float x = static_cast<float>(xt);
        x = x < d ? d : std::min(x, (1.0f - mPaddingRatio) * static_cast<float>(width) - 1.0f);
        j = static_cast<int>(x - d);
    }
    else
        j = std::clamp(xt, 0, std::max(0, width - 1));
    const float f = j >= 0 && static_cast<std::size_t>(j) < mPointFrequencies.size()
                        ? mPointFrequencies[static_cast<std::size_t>(j)]
                        : 0.0f;
    const int yt = mLastMouse.y + mDragOffset.y;
    switch (mMode)
    {
    case EQSpectrumMode::ForceEq:
        if (mRightClickControl && (event.mods.isCtrlDown() || event.mods.isRightButtonDown()))
        {
            if (const DeclarativeUI::IParameterController* c =
                    GetParamController(static_cast<std::size_t>(ThirdEntry(b))))
                Perform(ThirdEntry(b), c->GetNormalizedValue());
            break;
        }
        Perform(FrequencyEntry(b), NormalisedOf(FrequencyEntry(b), f));
        Perform(LevelEntry(b), height > 0 ? 1.0f - static_cast<float>(yt) / static_cast<float>(height) : 0.0f);
        break;
    case EQSpectrumMode::ForceFilter:
        Perform(FrequencyEntry(b), NormalisedOf(FrequencyEntry(b), f));
        Perform(LevelEntry(b), height / 2 > 0 ? 1.0f - static_cast<float>(yt) / static_cast<float>(height / 2) : 0.0f);
        break;
    case EQSpectrumMode::SimpleHpLp:
    {
        // The two frequencies never cross.
        const float hp = PlainValue(FrequencyEntry(0));
        const float lp = PlainValue(FrequencyEntry(1));
        if (b == 1)
            Perform(FrequencyEntry(1), NormalisedOf(FrequencyEntry(1), std::max(hp, f)));
        else
            Perform(FrequencyEntry(0), NormalisedOf(FrequencyEntry(0), std::min(lp, f)));
        break;
    }
    case EQSpectrumMode::Feedback:
        break;
    }
    PublishLayers();
    RequestOpenGLRepaint();
}

void EQSpectrum::mouseUp(const juce::MouseEvent& event)
{
    const juce::Point<float> at = event.mouseDownPosition;
    mLastMouse = {static_cast<int>(std::nearbyint(at.x)), static_cast<int>(std::nearbyint(at.y))};
    mDraggedPoint = -1;
    EndGesture();
    PublishLayers();
}

void EQSpectrum::Reset(int entry)
{
    DeclarativeUI::IParameterController* controller =
        entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    if (controller != nullptr && controller->IsResetAllowed() && controller->HasDefaultValue())
        controller->SetNormalizedValue(controller->GetDefaultNormalizedValue());
}

void EQSpectrum::mouseDoubleClick(const juce::MouseEvent& event)
{
    const int b = HitTest(mLastMouse);
    if (b < 0)
        return;
    switch (mMode)
    {
    case EQSpectrumMode::SimpleHpLp:
        Reset(FrequencyEntry(b));
        break;
    case EQSpectrumMode::ForceFilter:
        if (mResetFrequency)
            Reset(FrequencyEntry(b));
        Reset(LevelEntry(b));
        break;
    case EQSpectrumMode::ForceEq:
        if (mRightClickControl && (event.mods.isCtrlDown() || event.mods.isRightButtonDown()))
        {
            Reset(ThirdEntry(b));
            break;
        }
        if (mResetFrequency)
            Reset(FrequencyEntry(b));
        Reset(LevelEntry(b));
        break;
    case EQSpectrumMode::Feedback:
        break;
    }
}
} // namespace Quilvane::JuceQuilvaneLib
