#include "controller/VornakPresetConverter.h"

#include "Params/ParameterDescriptor.h"

#include "stlutils.h"

#include <algorithm>
#include <cmath>

namespace Quilvane
{
namespace
{
using WrapperLib::PresetConversionContext;

bool OlderThan(const std::string& version, int major, int minor, int patch)
{
    const stlutils::Version parsed(version);
    return parsed <
           stlutils::Version(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch));
}

bool RemoveAll(std::string& text, const std::string& marker)
{
    return stlutils::ReplaceAll(text, marker, "");
}

/** The first data entry, in key order, whose key contains the text. */
std::map<std::string, std::string>::iterator FirstDataContaining(PresetConversionContext& context,
                                                                 const std::string& text)
{
    auto& data = context.Data();
    return std::find_if(data.begin(), data.end(),
                        [&](const auto& entry) { return entry.first.find(text) != std::string::npos; });
}

/** First conversion: the vibrato, tremolo and filter pan parameters split in two parts. */
bool SplitModulationParts(PresetConversionContext& context)
{
    for (const char* x : {"Vibrato", "Tremolo"})
    {
        const std::string base = x;
        for (const char* layer : {"A", "B"})
        {
            const std::string from = base + "_On" + layer;
            context.CopyValue(from, from + "1");
            context.CopyValue(from, from + "2");
        }
    }
    for (const char* l : {"LayerA", "LayerB"})
    {
        const std::string layer = l;
        context.SetValue(layer + "_Filter_PanLink", 1.0f);
        context.CopyValue(layer + "_Filter_Pan", layer + "_Filter_Part1Pan");
        context.CopyValue(layer + "_Filter_Pan", layer + "_Filter_Part2Pan");
    }
    return true;
}

/** Second conversion: the release kind moves from the sample's name into its own parameter. */
bool MoveReleaseMarkers(PresetConversionContext& context)
{
    bool changed = false;
    for (int i = 1; i <= 2; ++i)
    {
        const std::string m = "MultiSample" + std::to_string(i) + "_";
        auto first = FirstDataContaining(context, m + "PresetFileObject");
        if (first == context.Data().end())
            continue;
        // A reference that cannot be read is left as stored: rewriting it
        // would replace the preset's sample with an empty reference.
        WrapperLib::AudioSample sample;
        if (!sample.LoadFromString(first->second))
            continue;
        std::string name = sample.GetPath();
        bool found = false;
        if (name.find(" (Natural Release)") != std::string::npos)
        {
            context.SetValue(m + "ReleaseMode", 1.0f);
            RemoveAll(name, " (Natural Release)");
            found = true;
        }
        else if (name.find(" (Synthetic Release)") != std::string::npos)
        {
            context.SetValue(m + "ReleaseMode", 0.0f);
            RemoveAll(name, " (Synthetic Release)");
            found = true;
            auto mic = FirstDataContaining(context, m + "Mic1_FileObject");
            WrapperLib::AudioSample micSample;
            if (mic != context.Data().end() && micSample.LoadFromString(mic->second))
            {
                std::string micName = micSample.GetPath();
                RemoveAll(micName, " no rel samples");
                micSample.SetPath(micName);
                mic->second = micSample.SaveToString();
            }
        }
        if (found)
        {
            sample.SetPath(name);
            first->second = sample.SaveToString();
        }
        changed = changed || found;
    }
    return changed;
}

/** Third conversion: sample and wavetable files of engines that are not selected are dropped. */
bool ClearUnusedEngineFiles(PresetConversionContext& context)
{
    bool changed = false;
    for (const char* part : {"Synth1_", "Synth2_"})
    {
        const std::string e = part;
        const std::string typeName = e + "Engine_ModuleType";
        const std::optional<float> stored = context.GetStoredValue(typeName);
        const WrapperLib::ParameterDescriptor* descriptor = context.FindDescriptor(typeName);
        if (!stored || descriptor == nullptr)
            continue;
        const std::size_t n = descriptor->GetItemCount();
        if (n == 0)
            continue;
        const double scaled = std::trunc(static_cast<double>(n) * static_cast<double>(*stored));
        const std::size_t selected = static_cast<std::size_t>(std::clamp(scaled, 0.0, static_cast<double>(n - 1)));
        const auto is = [&](const char* item) {
            const std::optional<std::size_t> index = context.FindItemIndex(typeName, item);
            return index && *index == selected;
        };
        if (!is("Wavetable"))
            changed = context.ClearData(e + "Engine_WavetableObject") || changed;
        if (!is("Granular") && !is("Simpler"))
            for (int k = 1; k <= 6; ++k)
                changed = context.ClearData(e + "Engine_SampleFilePath" + std::to_string(k)) || changed;
    }
    return changed;
}

/** Last conversions: envelope amounts rescaled, arpeggiator steps switched on. */
void RescaleOldAmounts(PresetConversionContext& context)
{
    const std::string& prefix = context.GetPrefix();
    for (auto& [name, value] : context.Values())
    {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string bare = name.substr(prefix.size());
        const bool layerB = bare.rfind("Modulations_Layer B Filter Env Amount", 0) == 0;
        const bool layerA = bare.rfind("Modulations_Layer A Filter Env Amount", 0) == 0 && bare.size() >= 7 &&
                            bare.compare(bare.size() - 7, 7, "_Amount") == 0;
        if (layerB || layerA)
            value = value * 0.5f + 0.25f;
    }
    for (int i = 1; i <= 16; ++i)
    {
        const std::string probability = "ArpSeq_TrigProba" + std::to_string(i);
        const std::optional<float> value = context.GetValue(probability);
        if (!value || *value < 0.5f)
        {
            context.SetValue(probability, 1.0f);
            context.SetValue("ArpSeq_OnOff" + std::to_string(i), 0.0f);
        }
    }
}
} // namespace

bool VornakPresetConverter::Convert(PresetConversionContext& context) const
{
    const std::int32_t index = context.GetPresetId().instrumentIndex;
    const std::string& version = context.GetPresetId().instrumentVersion;
    bool changed = false;
    const bool before150 = OlderThan(version, 1, 5, 0);
    if ((index == 77 || index == 78 || index == 82) && before150)
        changed = SplitModulationParts(context) || changed;
    if (index == 82 && before150)
        changed = MoveReleaseMarkers(context) || changed;
    changed = ClearUnusedEngineFiles(context) || changed;
    static constexpr std::int32_t kRescaled[] = {77, 78, 82, 84, 86, 96, 101};
    if (OlderThan(version, 1, 90, 0) &&
        std::find(std::begin(kRescaled), std::end(kRescaled), index) != std::end(kRescaled))
        RescaleOldAmounts(context);
    return changed;
}

VornakPresetConverter& VornakPresetConverter::Instance()
{
    // Never destroyed: controllers of the process may ask for it until exit.
    static VornakPresetConverter* converter = new VornakPresetConverter();
    return *converter;
}
} // namespace Quilvane
