#pragma once
// The preset folder the preset database benchmarks read: the product's preset
// files in banks of a hundred under "Orvella/Factory", written with the real
// preset archive into a fresh temporary folder.

#include "BenchScratch.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace presetbench
{
/** A fresh temporary folder whose name starts with the prefix; aborts when none can be made. */
inline std::string FreshFolder(const std::string& prefix)
{
    std::string pattern = (BenchScratch() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

/** Writes `count` presets ("Preset i" in "Bank i / perBank", four types and designers, a style
    each); `adjust` may change each record before it is written. */
inline void WritePresetTree(const std::string& root, int count, int perBank,
                            const std::function<void(int, Quilvane::JuceQuilvaneLib::PresetData&)>& adjust = {})
{
    using namespace Quilvane::JuceQuilvaneLib;
    const char* types[] = {"Bass", "Keys", "Lead", "Pad"};
    const char* designers[] = {"Mira Solberg", "Teo Vantini", "Ansel Kward", "Lune Okafor"};
    for (int i = 0; i < count; ++i)
    {
        PresetData record;
        record.id.name = "Preset " + std::to_string(i);
        record.id.packName = "Bank " + std::to_string(i / perBank);
        record.id.instrumentIndex = PresetBrowserController::kProductKey;
        record.id.soundDesigner = designers[i % 4];
        record.id.type = types[i % 4];
        record.id.isFactory = true;
        record.id.characteristics["Styles"] = {i % 2 == 0 ? "Dark" : "Bright"};
        record.values["Master Volume"] = 0.5f;
        if (adjust)
            adjust(i, record);
        std::ostringstream text;
        {
            PresetTextOArchive ar(text);
            PresetData::SaveToArchive(ar, record);
        }
        const std::filesystem::path path =
            std::filesystem::path(root) / "Orvella" / "Factory" / record.id.packName / record.id.name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text.str();
    }
}
} // namespace presetbench
