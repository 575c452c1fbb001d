#include "widgets/filterscreens/FilterModelScreens.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "Utils/SShared.h"

#include "LinearPotardMapping.h"

#include <array>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

/** The creators' common steps: the "param" roles, the screen, its preset
    manager and the common attributes. */
template <class Screen, class... Extra>
std::unique_ptr<Screen> MakeScreen(const rapidxml::xml_node<>* element, const std::string& name,
                                   DeclarativeUI::IUIPresetManager* presets, DeclarativeUI::SShared& shared,
                                   Extra... extra)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto screen = std::make_unique<Screen>(name, declared, extra...);
    screen->SetPresetManager(presets);
    screen->SetAttributes(element, shared);
    return screen;
}

/** A text slot of a screen whose role has no parameter. */
template <class Apply>
bool RegisterTextSlot(DeclarativeUI::SmartComponent& screen, const std::string& name, Apply apply)
{
    screen.RegisterSlot(name, DeclarativeUI::e_void_string,
                        DeclarativeUI::SlotFunction<void(const std::string&)>(apply));
    return true;
}
} // namespace

// ---------------------------------------------------------------- state-variable

SemFilterScreen::SemFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : IFilterScreen(name, declared, {"Mode", "BandPass"})
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> SemFilterScreen::Create(const rapidxml::xml_node<>* element,
                                                                       const std::string& name,
                                                                       DeclarativeUI::IUIPresetManager* presets,
                                                                       DeclarativeUI::SShared& shared)
{
    return MakeScreen<SemFilterScreen>(element, name, presets, shared);
}

bool SemFilterScreen::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetMode" && Bound(kMode) == -1)
        return RegisterTextSlot(*this, name, [this](const std::string& text) {
            if (text == "lp" || text == "hp" || text == "notch")
            {
                mBandPass.store(false);
                mMorph.store(text == "lp" ? 0.0f : (text == "hp" ? 1.0f : 0.5f));
            }
            else if (text == "bp")
            {
                mBandPass.store(true);
                mMorph.store(0.0f);
            }
            MarkDirty();
            Repaint();
        });
    return IFilterScreen::RegisterSlotImpl(name);
}

void SemFilterScreen::UpdateSpecificParam(int role, bool& dirty)
{
    if (role != kMode && role != kBandPass)
        return;
    const float v = RoleValue(kMode);
    bool bandPass = false;
    float morph = 0.0f;
    if (Bound(kBandPass) != -1)
    {
        // The switch is a parameter of its own: the mode spans the whole morph.
        bandPass = RoleIndex(kBandPass) == 1;
        morph = bandPass ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    }
    else
    {
        bandPass = v < 0.175f;
        morph = bandPass ? 0.0f : v * 1.2121212f - 0.21212122f;
    }
    const bool changedSwitch = Store(mBandPass, bandPass);
    const bool changedMorph = Store(mMorph, morph);
    dirty = dirty || changedSwitch || changedMorph;
}

void SemFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const float fc = mCutoff.load();
    // The damping follows the resonance knob's position, whatever its unit.
    const float k = 2.0f - 1.9636412f * PositionIn(mResonanceMapping, mResonance.load());
    const bool bandPass = mBandPass.load();
    const float m = mMorph.load();
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float x = frequencies[i] / fc;
        const float x2 = x * x;
        const float d = (1.0f - x2) * (1.0f - x2) + k * k * x2;
        const float n = m * x2 + m - 1.0f;
        values[i] = bandPass ? 10.0f * std::log10(x2 / d) : 10.0f * std::log10(n * n / d);
    }
}

// ---------------------------------------------------------------- surgeon

SurgeonFilterScreen::SurgeonFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : IFilterScreen(name, declared, {"Mode", "Width", "Width_Cont"})
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> SurgeonFilterScreen::Create(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::IUIPresetManager* presets,
                                                                           DeclarativeUI::SShared& shared)
{
    return MakeScreen<SurgeonFilterScreen>(element, name, presets, shared);
}

int SurgeonFilterScreen::GetVerticalDragParam() const
{
    const int mode = mMode.load();
    return mode == 2 || mode == 3 ? Bound(kWidthCont) : -1;
}

bool SurgeonFilterScreen::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetMode" && Bound(kMode) == -1)
        return RegisterTextSlot(*this, name, [this](const std::string& text) {
            static const std::array<const char*, 4> kNames = {"eLP", "eHP", "eNotch", "eBP"};
            for (std::size_t mode = 0; mode < kNames.size(); ++mode)
                if (text == kNames[mode] && static_cast<int>(mode) != mMode.load())
                {
                    mMode.store(static_cast<int>(mode));
                    MarkDirty();
                    if (Bound(kWidth) != -1)
                        UpdateViewFromModel(kWidth);
                    Repaint();
                }
        });
    return IFilterScreen::RegisterSlotImpl(name);
}

void SurgeonFilterScreen::UpdateSpecificParam(int role, bool& dirty)
{
    if (role == kMode && Store(mMode, RoleIndex(kMode)))
        dirty = true;
    if ((role == kMode || role == kWidth) && Bound(kWidth) != -1)
    {
        const float n = std::clamp(RoleValue(kWidth), 0.0f, 1.0f);
        const int mode = mMode.load();
        const float w = mode == 2 ? 5.0f + 45.0f * n : 70.0f + 130.0f * n;
        if (w != mWidth.load() && (mode == 2 || mode == 3))
            dirty = true;
        mWidth.store(w);
    }
}

void SurgeonFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const int mode = mMode.load();
    if (mode < 0 || mode > 3)
        return;
    const float c = mCutoff.load();
    const float g = mode >= 2 ? std::exp2(0.02f * mWidth.load()) : 1.0f;
    const float c4 = c * c * c * c;
    const float hi = std::pow(c * g, 4.0f);
    const float lo = std::pow(c / g, 4.0f);
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float x = frequencies[i];
        const float X = x * x * x * x;
        float y = 0.0f;
        if (mode == 0)
            y = c4 / (X + c4);
        else if (mode == 1)
            y = X / (X + c4);
        else if (mode == 2)
            y = std::max(lo / (X + lo), X / (X + hi));
        else
            y = X * hi / ((X + hi) * (X + lo));
        values[i] = 100.0f * std::log10(y);
    }
}

// ---------------------------------------------------------------- MS20

MS20FilterScreen::MS20FilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : IFilterScreen(name, declared, {"Type"}), mResonanceAmount(ExponentialMapping(0.1f, 15.0f))
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> MS20FilterScreen::Create(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IUIPresetManager* presets,
                                                                        DeclarativeUI::SShared& shared)
{
    return MakeScreen<MS20FilterScreen>(element, name, presets, shared);
}

void MS20FilterScreen::UpdateSpecificParam(int role, bool& dirty)
{
    if (role == kType && Store(mType, RoleIndex(kType)))
        dirty = true;
}

void MS20FilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const int type = mType.load();
    const float c = std::max(mCutoff.load(), 20.001f);
    const float r = mResonanceAmount.GetValue(PositionIn(mResonanceMapping, mResonance.load()));
    const float k = std::min(r * (type == 0 ? 0.75f : 0.5f), 2.0f);
    const float a = 2.0f - k;
    const float c2 = c * c;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float x = frequencies[i];
        const float x2 = x * x;
        const float den = (c2 - x2) * (c2 - x2) + (a * c * x) * (a * c * x);
        // The low-pass as C^2 over the denominator's magnitude: an undamped
        // peak gives +inf (drawn above the axis), not 0 / 0.
        float level = 0.0f;
        if (type == 1)
            level = c2 / std::sqrt(den);
        else if (type == 0)
            level = std::hypot(x * c * (x2 * (1.0f - k) + c2), x2 * (x2 + (1.0f - k) * c2)) / den;
        values[i] = 10.0f * std::log10(level);
    }
}

// ---------------------------------------------------------------- cluster

namespace
{
constexpr std::array<std::array<float, 5>, ClusterFilterScreen::kMaxFilters> kBankOffsets = {{
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {-1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {-1.0f, -0.3333f, 0.3333f, 1.0f, 0.0f},
    {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f},
}};
constexpr std::array<const char*, 7> kClusterModes = {"ePeak9",  "ePeak18", "eBP12",   "eBP24",
                                                      "eLPHP12", "eLPHP24", "eNotch24"};
} // namespace

ClusterFilterScreen::ClusterFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : IFilterScreen(name, declared, {"Mode", "Spread", "NbFilters"}), mQBandPass(ExponentialMapping(1.5f, 8.0f)),
      mQLowHigh(ExponentialMapping(1.5f, 5.0f)), mQPeak(ExponentialMapping(1.5f, 8.0f)),
      mQNotch(ExponentialMapping(1.0f, 8.0f))
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> ClusterFilterScreen::Create(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::IUIPresetManager* presets,
                                                                           DeclarativeUI::SShared& shared)
{
    auto screen = MakeScreen<ClusterFilterScreen>(element, name, presets, shared);
    // The mode sets the axis: the element's adaptive axis has no effect.
    screen->mAdaptiveYAxis = false;
    return screen;
}

float ClusterFilterScreen::Offset(int n, int j)
{
    if (n < 1 || n > kMaxFilters || j < 0 || j >= n)
        return 0.0f;
    return kBankOffsets[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(j)];
}

bool ClusterFilterScreen::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetMode" && Bound(kMode) == -1)
        return RegisterTextSlot(*this, name, [this](const std::string& text) {
            for (std::size_t mode = 0; mode < kClusterModes.size(); ++mode)
                if (text == kClusterModes[mode] && Store(mMode, static_cast<int>(mode)))
                {
                    MarkDirty();
                    Repaint();
                }
        });
    return IFilterScreen::RegisterSlotImpl(name);
}

void ClusterFilterScreen::UpdateSpecificParam(int role, bool& dirty)
{
    if (role == kMode && Store(mMode, RoleIndex(kMode)))
        dirty = true;
    else if (role == kSpread && Store(mSpread, RoleValue(kSpread)))
        dirty = true;
    // The bank has five rows: a longer list of counts stops at five filters.
    else if (role == kNbFilters && Store(mFilterCount, std::clamp(RoleIndex(kNbFilters) + 1, 1, kMaxFilters)))
        dirty = true;
}

void ClusterFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const int mode = mMode.load();
    const bool peak = mode == 0 || mode == 1;
    const bool bandPass = mode == 2 || mode == 3;
    const bool notch = mode == 6;
    const float bottom = peak ? -1.0f : (bandPass ? -20.0f : (notch ? -60.0f : -40.0f));
    const float top = peak ? 5.0f : (bandPass ? 20.0f : (notch ? 10.0f : 30.0f));
    mDbMapping.SetMapping(MappingTools::LinearPotardMapping());
    mDbMapping.SetRange(bottom, top);
    const float p = std::clamp(PositionIn(mResonanceMapping, mResonance.load()), 0.0f, 1.0f);
    const float q = (peak ? mQPeak : (bandPass ? mQBandPass : (notch ? mQNotch : mQLowHigh))).GetValue(p);
    const float cutoff = mCutoff.load();
    const float spread = mSpread.load();
    const int n = std::clamp(mFilterCount.load(), 1, kMaxFilters);
    const float q2 = q * q;
    if (peak || bandPass || notch)
    {
        const float a = std::exp(0.0575646273f * (mode == 1 ? 36.0f : 18.0f));
        const float depth = mode == 1 ? 0.6f : 1.05f;
        const float scale = mode == 3 ? 20.0f : 10.0f;
        for (int j = 0; j < n; ++j)
        {
            const float f =
                std::clamp(std::pow(static_cast<float>(n), Offset(n, j) * spread) * cutoff, 20.0f, 20000.0f);
            for (std::size_t i = 0; i < frequencies.size(); ++i)
            {
                const float x = frequencies[i] / f;
                const float u = x * x;
                const float d = (1.0f - u) * (1.0f - u);
                float v = 0.0f;
                if (peak)
                    v = (std::sqrt((d + u * a / q2) / (d + u / (a * q2))) - 1.0f) * depth;
                else if (bandPass)
                    v = scale * std::log10(u / (q * (d + u / q2)));
                else
                    v = 20.0f * std::log10((u - 1.0f) * (u - 1.0f) / (d + u / q2));
                // The notches add up in series; the peaks and bands show their upper envelope.
                values[i] = notch ? values[i] + v : (j == 0 ? v : std::max(values[i], v));
            }
        }
        return;
    }
    const float s = spread * 1.586f + 0.014f;
    const float lowF = std::clamp(std::exp2(-2.321928f * s) * cutoff, 20.0f, 20000.0f);
    const float highF = std::clamp(std::exp2(2.321928f * s) * cutoff, 20.0f, 20000.0f);
    const float scale = mode == 5 ? 20.0f : 10.0f;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float xl = frequencies[i] / lowF;
        const float ul = xl * xl;
        const float low = scale * std::log10(1.0f / ((1.0f - ul) * (1.0f - ul) + ul / q2));
        const float xh = frequencies[i] / highF;
        const float uh = xh * xh;
        const float high = scale * std::log10(uh * uh / ((1.0f - uh) * (1.0f - uh) + uh / q2));
        values[i] = std::max(low, high);
    }
}

// ---------------------------------------------------------------- comb

CombFilterScreen::CombFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared,
                                   bool withQ)
    : IFilterScreen(name, declared, {"Freq", "Freq_Cont", "Gain", "Gain_Cont", "FeedFwd"}), mWithQ(withQ)
{
    mFreqMapping = RoleMapping(Bound(kFreqCont) != -1 ? kFreqCont : kFreq);
    mGainMapping = RoleMapping(Bound(kGainCont) != -1 ? kGainCont : kGain);
}

std::unique_ptr<DeclarativeUI::SmartComponent> CombFilterScreen::Create(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IUIPresetManager* presets,
                                                                        DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_attribute<>* withQ = element->first_attribute("with-q");
    const bool q = withQ != nullptr && (std::string(withQ->value(), withQ->value_size()) == "true" ||
                                        std::string(withQ->value(), withQ->value_size()) == "1");
    return MakeScreen<CombFilterScreen>(element, name, presets, shared, q);
}

int CombFilterScreen::GetHorizontalDragParam() const
{
    return Bound(kFreq) != -1 ? Bound(kFreqCont) : IFilterScreen::GetHorizontalDragParam();
}

float CombFilterScreen::GetCombFrequency() const
{
    // Without a frequency of its own the comb is tuned by the cutoff.
    return Bound(kFreq) != -1 ? mCombFreq.load() : mCutoff.load();
}

void CombFilterScreen::UpdateSpecificParam(int role, bool& dirty)
{
    if (role == kFreq && Store(mCombFreq, mFreqMapping.GetValue(RoleValue(kFreq))))
        dirty = true;
    if (role == kGain)
    {
        const float v = RoleValue(kGain);
        if (Store(mGain, mWithQ ? 0.99f * v : mGainMapping.GetValue(v)))
        {
            dirty = true;
            if (mAdaptiveYAxis)
                mResonanceChanged.store(true);
        }
    }
    if (role == kFeedForward && Store(mFeedForward, RoleIndex(kFeedForward) == 1))
        dirty = true;
}

void CombFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    // In double: near a feedback peak the denominator is a small difference.
    const double freq = GetCombFrequency();
    const double g = mGain.load();
    const bool forward = mFeedForward.load();
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const double c = 2.0 * kPi * frequencies[i] / freq;
        const double level =
            forward ? 1.0 + g * g + 2.0 * g * std::cos(c) : 1.0 / (1.0 + g * g - 2.0 * g * std::cos(c));
        values[i] = static_cast<float>(10.0 * std::log10(level));
    }
}

// ---------------------------------------------------------------- phaser

PhaserFilterScreen::PhaserFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : IFilterScreen(name, declared, {"Order"})
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> PhaserFilterScreen::Create(const rapidxml::xml_node<>* element,
                                                                          const std::string& name,
                                                                          DeclarativeUI::IUIPresetManager* presets,
                                                                          DeclarativeUI::SShared& shared)
{
    return MakeScreen<PhaserFilterScreen>(element, name, presets, shared);
}

bool PhaserFilterScreen::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetOrder" && Bound(kOrder) == -1)
    {
        RegisterSlot(name, DeclarativeUI::e_void_int, DeclarativeUI::SlotFunction<void(int)>([this](int stages) {
                         if (Store(mStages, stages))
                         {
                             MarkDirty();
                             Repaint();
                         }
                     }));
        return true;
    }
    return IFilterScreen::RegisterSlotImpl(name);
}

void PhaserFilterScreen::UpdateSpecificParam(int role, bool& dirty)
{
    if (role == kOrder && Store(mStages, 2 * RoleIndex(kOrder) + 2))
        dirty = true;
}

void PhaserFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const float fc = mCutoff.load();
    const auto stages = static_cast<float>(mStages.load());
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        const float f = frequencies[i];
        const float phi = std::atan2(2.0f * fc * f, f * f - fc * fc);
        values[i] = 10.0f * std::log10(std::cos(stages * phi) + 1.0f) - 2.9896998f;
    }
}

// ---------------------------------------------------------------- formant

namespace
{
/** Per vowel position: the four centres (Hz), the levels of formants 2 to 4 (dB) and the four bandwidths (Hz). */
struct Vowel
{
    std::array<float, 4> mFreq;
    std::array<float, 4> mLevel;
    std::array<float, 4> mBandwidth;
};
constexpr std::array<Vowel, 5> kVowels = {{{{650, 1080, 2650, 2900}, {0, -6, -7, -8}, {80, 90, 120, 130}},
                                           {{400, 1620, 2400, 2800}, {0, -12, -9, -12}, {40, 80, 100, 120}},
                                           {{290, 1870, 2800, 3250}, {0, -15, -18, -20}, {40, 90, 100, 120}},
                                           {{400, 800, 2600, 2800}, {0, -10, -12, -12}, {40, 80, 100, 120}},
                                           {{202, 1400, 2200, 3800}, {0, -12, -19, -20}, {40, 60, 100, 120}}}};
} // namespace

FormantFilterScreen::FormantFilterScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : IFilterScreen(name, declared, {"FreqShift", "FreqShift_Cont", "Q", "Q_Cont", "Vowel"})
{
    // A shift or a Q that no parameter sets leaves the vowels as they are.
    mFreqShift.store(Bound(kFreqShift) != -1 ? 0.0f : 1.0f);
    mQ.store(Bound(kQ) != -1 ? 0.0f : 1.0f);
}

std::unique_ptr<DeclarativeUI::SmartComponent> FormantFilterScreen::Create(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::IUIPresetManager* presets,
                                                                           DeclarativeUI::SShared& shared)
{
    return MakeScreen<FormantFilterScreen>(element, name, presets, shared);
}

void FormantFilterScreen::UpdateSpecificParam(int role, bool& dirty)
{
    if (role == kFreqShift && Store(mFreqShift, RoleDisplayValue(kFreqShift)))
        dirty = true;
    if (role == kQ && Store(mQ, RoleDisplayValue(kQ)))
        dirty = true;
    if (role == kVowel && Store(mVowel, 4.0f * RoleValue(kVowel)))
        dirty = true;
}

void FormantFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    const float vowel = mVowel.load();
    const float shift = mFreqShift.load();
    const float q = mQ.load();
    const int i = std::clamp(static_cast<int>(std::floor(vowel)), 0, 4);
    const float t = vowel - static_cast<float>(i);
    const Vowel& a = kVowels[static_cast<std::size_t>(i)];
    const Vowel& b = kVowels[static_cast<std::size_t>((i + 1) % 5)];
    const auto lerp = [t](float from, float to) { return from + (to - from) * t; };
    for (std::size_t k = 0; k < 4; ++k)
    {
        const float centre = lerp(a.mFreq[k], b.mFreq[k]);
        mFormantFreq[k] = shift * centre;
        mFormantQ[k] = centre * q / lerp(a.mBandwidth[k], b.mBandwidth[k]);
        mFormantGain[k] = k == 0 ? 1.0f : std::exp2(0.1660964f * lerp(a.mLevel[k], b.mLevel[k]));
    }
    for (std::size_t n = 0; n < frequencies.size(); ++n)
    {
        float sum = 0.0f;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const float x = frequencies[n] / mFormantFreq[k];
            const float qk = mFormantQ[k];
            sum += mFormantGain[k] * (x / qk) / std::sqrt((1.0f - x * x) * (1.0f - x * x) + x * x / (qk * qk));
        }
        values[n] = 20.0f * std::log10(sum) + 15.0f;
    }
}
} // namespace Quilvane::JuceQuilvaneLib
