#include "widgets/filterscreens/MultiModeBiquadScreen.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <array>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const std::vector<std::string> kRoles = {"Type", "Family", "Slope"};

struct ModeEntry
{
    const char* mName;
    int mFamily;
    int mSlope; // -1: the slope stays
};

constexpr std::array<ModeEntry, 17> kModes = {{{"eLP6", 3, -1},
                                               {"eLP12", 0, 0},
                                               {"eLP24", 0, 1},
                                               {"eLP36", 0, 2},
                                               {"eHP6", 3, -1},
                                               {"eHP12", 1, 0},
                                               {"eHP24", 1, 1},
                                               {"eHP36", 1, 2},
                                               {"eBP12", 2, 0},
                                               {"eBP24", 2, 1},
                                               {"eBP36", 2, 2},
                                               {"eNotch12", 3, 0},
                                               {"eNotch24", 3, 1},
                                               {"eNotch36", 3, 2},
                                               {"eAllPass12", 4, 0},
                                               {"eAllPass24", 4, 1},
                                               {"eAllPass36", 4, 2}}};

bool BoolOfNode(const rapidxml::xml_node<>* element, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = element->first_attribute(name);
    if (attribute == nullptr)
        return false;
    const std::string text(attribute->value(), attribute->value_size());
    return text == "true" || text == "1";
}
} // namespace

MultiModeBiquadScreen::MultiModeBiquadScreen(const std::string& name,
                                             const DeclarativeUI::ParametersAttributes& declared, bool withQ,
                                             bool slotModeOnly)
    : IFilterScreen(name, declared, kRoles), mQMapping(ExponentialMapping(0.5f, 15.0f)), mWithQ(withQ),
      mSlotModeOnly(slotModeOnly)
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> MultiModeBiquadScreen::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::IUIPresetManager* presets,
                                                                             DeclarativeUI::SShared& shared)
{
    const bool withQ = BoolOfNode(element, "with-q");
    const bool slotModeOnly = BoolOfNode(element, "slotModeOnly");
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto screen = std::make_unique<MultiModeBiquadScreen>(name, declared, withQ, slotModeOnly);
    screen->SetPresetManager(presets);
    if (const rapidxml::xml_attribute<>* mode = element->first_attribute("mode"))
        screen->SetModeByName(std::string(mode->value(), mode->value_size()));
    screen->SetAttributes(element, shared);
    return screen;
}

void MultiModeBiquadScreen::ApplyMode(int mode)
{
    mMode.store(mode);
    const int i = mode - 1;
    if (i >= 0 && i <= 15)
    {
        mFamily.store(kModes[static_cast<std::size_t>(mode)].mFamily);
        if (kModes[static_cast<std::size_t>(mode)].mSlope >= 0)
            mSlope.store(kModes[static_cast<std::size_t>(mode)].mSlope);
    }
    else
    {
        mFamily.store(kNotch);
    }
    if (mAdaptiveYAxis)
        mResonanceChanged.store(true);
}

void MultiModeBiquadScreen::SetModeByName(const std::string& text)
{
    for (std::size_t mode = 0; mode < kModes.size(); ++mode)
        if (text == kModes[mode].mName)
        {
            if (static_cast<int>(mode) != mMode.load())
                ApplyMode(static_cast<int>(mode));
            return;
        }
    QUILVANE_THROW("Unknown filter mode " + text);
}

bool MultiModeBiquadScreen::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetMode")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                         if (!mSlotModeOnly)
                             return;
                         SetModeByName(text);
                         MarkDirty();
                     }));
        return true;
    }
    return IFilterScreen::RegisterSlotImpl(name);
}

void MultiModeBiquadScreen::UpdateSpecificParam(int role, bool& dirty)
{
    if (role == kType && !mSlotModeOnly)
    {
        const int d = RoleIndex(role);
        if (d != mMode.load())
        {
            ApplyMode(d);
            dirty = true;
        }
        return;
    }
    if (role == kFamily || role == kSlope)
    {
        if (Store(role == kFamily ? mFamily : mSlope, RoleIndex(role)))
        {
            dirty = true;
            if (mAdaptiveYAxis)
                mResonanceChanged.store(true);
        }
    }
}

float MultiModeBiquadScreen::GetQ() const
{
    const float resonance = mResonance.load();
    if (mWithQ && mFamily.load() != kAllPass)
        return resonance;
    return mQMapping.GetValue(PositionIn(mResonanceMapping, resonance));
}

float MultiModeBiquadScreen::Response(int mode, int family, int slope, float x, float q)
{
    const float x2 = x * x;
    if (mode == 0)
        return 10.0f * std::log10(1.0f / (1.0f + x2));
    if (mode == 4)
        return 10.0f * std::log10(x2 / (1.0f + x2));
    if (family == kAllPass)
    {
        const float g = x / q;
        const float h = 1.0f - x2;
        if (slope == 0)
            return -2.0f * std::atan(g / h);
        if (slope == 1)
            return -2.0f * std::atan(2.0f * g * h / (h * h - g * g));
        const float l = h * h - g * g;
        return -2.0f * std::atan((l * g + 2.0f * g * h * h) / (l * h - 2.0f * h * g * g));
    }
    const float d = (1.0f - x2) * (1.0f - x2) + x2 / (q * q);
    float numerator = 1.0f;
    if (family == kHighPass)
        numerator = x2 * x2;
    else if (family == kBandPass)
        numerator = x2;
    else if (family == kNotch)
        numerator = (x2 - 1.0f) * (x2 - 1.0f);
    const float divisor = family == kBandPass ? q : 1.0f;
    const float scale = slope == 1 ? 20.0f : (slope == 2 ? 30.0f : 10.0f);
    return scale * std::log10(numerator / (d * divisor));
}

void MultiModeBiquadScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const int mode = mMode.load();
    const int family = mFamily.load();
    const int slope = mSlope.load();
    mShowPhase = family == kAllPass;
    const float fc = mCutoff.load();
    const float q = GetQ();
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        values[i] = Response(mode, family, slope, frequencies[i] / fc, q);
}
} // namespace Quilvane::JuceQuilvaneLib
