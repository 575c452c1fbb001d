#pragma once
// Fixtures of the preset database tests that need no browser controller:
// preset trees on disk written with the real preset archive, the message
// manager the controllers' timers need (no display), and short readers of the
// status rows and row counts.

#include "PresetDbTestSupport.h"

#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace browsertest
{
namespace fs = std::filesystem;
using Quilvane::JuceQuilvaneLib::PresetData;

/** The product's catalog index, as the browser controller's kProductKey. */
constexpr std::int32_t kFixtureProductKey = 101;

/** What a fixture preset says about itself. */
struct PresetTraits
{
    std::string designer = "Mira Solberg";
    std::string type = "Bass";
    std::string subtype = "Sub Bass";
    bool factory = true;
    std::map<std::string, std::vector<std::string>> characteristics;
};

/** Writes <root>/<folder>/<bank>/<name> as a preset of the product whose name and bank
    match its place (so that reading it never rewrites it). */
inline fs::path WritePreset(const fs::path& root, const std::string& folder, const std::string& bank,
                            const std::string& name, const PresetTraits& traits = PresetTraits(),
                            const std::string& comment = std::string())
{
    PresetData record;
    record.id.name = name;
    record.id.packName = bank;
    record.id.instrumentIndex = kFixtureProductKey;
    record.id.instrumentVersion = "1.0";
    record.id.soundDesigner = traits.designer;
    record.id.type = traits.type;
    record.id.subtype = traits.subtype;
    record.id.isFactory = traits.factory;
    record.id.characteristics = traits.characteristics;
    record.id.comment = comment;
    record.values["Master Volume"] = 0.5f;
    std::ostringstream text;
    {
        Quilvane::JuceQuilvaneLib::PresetTextOArchive ar(text);
        PresetData::SaveToArchive(ar, record);
    }
    const fs::path path = root / folder / bank / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text.str();
    return path;
}

/** A test with the GUI toolkit's message manager, so the controller's timer can run. */
class MessageManagerTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI mJuce;

    /** Runs the message loop until `done` holds or the time is up; answers `done()`. */
    static bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return done();
    }
};

/** The value of a status row, through the real sqlite3 tool. */
inline std::string StatusValue(const std::string& database, const std::string& name)
{
    std::string value = presetdbtest::Sqlite3(database, "SELECT value FROM Status WHERE name = '" + name + "';");
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

/** One number the sqlite3 tool prints for a query. */
inline long QueryNumber(const std::string& database, const std::string& sql)
{
    return std::atol(presetdbtest::Sqlite3(database, sql).c_str());
}

/** The number of preset rows of the pack, whatever its factory flag. */
inline long PresetRowsOfPack(const std::string& database, const std::string& pack)
{
    return QueryNumber(database, "SELECT COUNT(*) FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                                 "WHERE p.name = '" +
                                     pack + "';");
}
} // namespace browsertest
