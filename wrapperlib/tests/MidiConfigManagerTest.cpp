// The named MIDI configurations and their files: saving and reading back the
// user's configurations, the factory file's rules, hostile and broken files,
// saves that fail, import and export, the state text, and the first edit of a
// factory configuration.

#include "Midi/MidiConfigManager.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/SpecialFilePlaces.h"
#include "../../basictools/tests/Unprivileged.h"

#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using Quilvane::JuceQuilvaneLib::MidiConfigId;
using Quilvane::JuceQuilvaneLib::MidiConfigManager;
using Quilvane::WrapperLib::MidiAssignmentCell;
using Quilvane::WrapperLib::MidiAssignments;
using Quilvane::WrapperLib::MidiConfigEntry;

namespace MidiConfigManagerTest
{
namespace fs = std::filesystem;

struct Folders
{
    std::string mFactory;
    std::string mUser;
};

Folders FreshFolders(const std::string& name)
{
    const std::string root = testsupport::FreshScratchFolder("midiconfigs-" + name);
    Folders folders{root + "/resources", root + "/tmp"};
    fs::create_directories(folders.mFactory);
    fs::create_directories(folders.mUser);
    return folders;
}

void UseFolders(MidiConfigManager& manager, const Folders& folders)
{
    manager.SetConfigFolders(folders.mFactory, folders.mUser);
}

std::string Config(const std::string& name, const std::string& factory, const std::string& assignments)
{
    return "<midiconfig name=\"" + name + "\" factory=\"" + factory + "\">" + assignments + "</midiconfig>";
}

std::string RootOf(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "\n</rootnode>\n";
}

void Learn(MidiAssignments& config, std::uint32_t paramId, std::int32_t controller, std::int32_t channel,
           std::uint8_t minimum, std::uint8_t maximum, std::int32_t takeover)
{
    ASSERT_TRUE(config.Assign(paramId, controller, channel));
    config.Update(controller, channel, [&](MidiAssignmentCell& cell) {
        cell.mMinimum = minimum;
        cell.mMaximum = maximum;
        cell.mTakeoverMode = takeover;
    });
}

bool XmlLintAccepts(const std::string& path)
{
    return testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path)) == 0;
}
} // namespace MidiConfigManagerTest

using namespace MidiConfigManagerTest;

TEST(MidiConfigManager, ASavedUserConfigurationReadsBackWithItsCellsAndTakeoverNone)
{
    const Folders folders = FreshFolders("roundtrip");
    MidiConfigManager manager;
    UseFolders(manager, folders);
    MidiAssignments& current = manager.GetConfig(0);
    Learn(current, 12, 74, 1, 32, 95, 2);    // 0.25 to 0.75, scale
    Learn(current, 13, 71, 0, 0, 127, 1);    // full range, hook
    Learn(current, 14, 129, 15, 10, 127, 4); // pitch bend, last channel
    current.Update(71, 0, [](MidiAssignmentCell& cell) { cell.mRelative = true; });
    ASSERT_TRUE(manager.SaveCurrentConfigAs("My Setup"));
    EXPECT_FALSE(manager.IsCurrentConfigModified());
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "My Setup");

    const std::string path = manager.UserConfigFilePath();
    EXPECT_EQ(path, folders.mUser + "/plugin.prefmidi.xml");
    const std::string text = testsupport::ReadFileBytes(path);
    EXPECT_NE(text.find("<rootnode version=\"2\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<defaultmidiconfig deprecated=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("controller=\"74\" paramid=\"12\" min=\"0.251969\" max=\"0.748031\" channel=\"1\""),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("takeover"), std::string::npos) << text;
    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_TRUE(XmlLintAccepts(path)) << text;

    MidiConfigManager reader;
    UseFolders(reader, folders);
    ASSERT_TRUE(reader.LoadAllMIDIConfigs(true));
    const MidiConfigEntry* read = reader.FindConfig({"My Setup", false});
    ASSERT_NE(read, nullptr);
    using Row = std::tuple<std::int32_t, std::int32_t, std::uint32_t, int, int, bool>;
    for (const auto& [controller, channel, param, minimum, maximum, relative] :
         {Row{74, 1, 12u, 32, 95, false}, Row{71, 0, 13u, 0, 127, true}, Row{129, 15, 14u, 10, 127, false}})
    {
        const MidiAssignmentCell* cell = read->mAssignments.Find(controller, channel);
        ASSERT_NE(cell, nullptr) << controller;
        EXPECT_EQ(cell->mParamId, param);
        EXPECT_EQ(cell->mMinimum, minimum);
        EXPECT_EQ(cell->mMaximum, maximum);
        EXPECT_EQ(cell->mRelative, relative);
        EXPECT_EQ(cell->mTakeoverMode, 0) << "the takeover mode is not stored";
    }
    EXPECT_EQ(reader.GetConfigNames(false), std::vector<std::string>{"My Setup"});
}

TEST(MidiConfigManager, TheFactoryFileKeepsToTheLayoutsAndGainsEmpty)
{
    const Folders folders = FreshFolders("factory");
    const std::string cell = "<assignment controller=\"74\" paramid=\"5\" channel=\"0\"/>";
    testsupport::WriteFileBytes(
        folders.mFactory + "/plugin.prefmidi.xml",
        RootOf(Config("Default", "0", cell) + Config("Pocora 3", "0", "") + Config("Talvex", "1", "")));
    MidiConfigManager manager;
    UseFolders(manager, folders);
    ASSERT_TRUE(manager.LoadAllMIDIConfigs(true));
    EXPECT_EQ(manager.GetConfigNames(true), (std::vector<std::string>{"Generic", "Pocora 3", "Talvex", "Empty"}));
    ASSERT_NE(manager.FindConfig({"Generic", true}), nullptr);
    EXPECT_NE(manager.FindConfig({"Generic", true})->mAssignments.Find(74, 0), nullptr);
    EXPECT_TRUE(manager.FindConfig({"Empty", true})->mReadOnly);

    // A user file's "Empty" is left out; its factory entry replaces the factory one.
    testsupport::WriteFileBytes(folders.mUser + "/plugin.prefmidi.xml",
                                RootOf(Config("Empty", "0", cell) + Config("Talvex", "1", cell)));
    ASSERT_TRUE(manager.LoadMIDIConfigs(folders.mUser + "/plugin.prefmidi.xml", false));
    EXPECT_FALSE(manager.HasConfig({"Empty", false}));
    EXPECT_NE(manager.FindConfig({"Talvex", true})->mAssignments.Find(74, 0), nullptr);

    // Another name stops the factory load there.
    testsupport::LogLinesCapture capture({"midi"});
    testsupport::WriteFileBytes(
        folders.mFactory + "/plugin.prefmidi.xml",
        RootOf(Config("Generic", "1", "") + Config("Empty", "1", "") + Config("Talvex", "1", "")));
    MidiConfigManager stopped;
    UseFolders(stopped, folders);
    EXPECT_FALSE(stopped.LoadMIDIConfigs(folders.mFactory + "/plugin.prefmidi.xml", true));
    EXPECT_EQ(stopped.GetConfigNames(true), std::vector<std::string>{"Generic"});
    if (capture.Active())
    {
        EXPECT_EQ(
            capture.LinesWith("The factory midi config Empty is not recognized as one of the expected layout").size(),
            1u);
    }
}

TEST(MidiConfigManager, HostileFilesAreRefusedWithTheirFileAndLine)
{
    const Folders folders = FreshFolders("hostile");
    const std::string path = folders.mUser + "/plugin.prefmidi.xml";
    testsupport::LogLinesCapture capture({"midi", "description"});
    const struct
    {
        const char* mWhat;
        std::string mBody;
        bool mLoads;
        std::string mLogged;
    } cases[] = {
        {"a strict boolean that is not one",
         Config("A", "0", "<assignment controller=\"1\" paramid=\"2\" channel=\"0\" onlyifchanged=\"yes\"/>"), false,
         "[XML] Error on parse midi config file " + path + " : Invalid argument for attribute "},
        {"a reserved controller", Config("A", "0", "\n<assignment controller=\"32\" paramid=\"2\" channel=\"0\"/>"),
         true, "is used internally for playlist/song selection. Please use another CC (" + path + ":4)"},
        {"a program-change controller",
         Config("A", "0", "\n\n<assignment controller=\"121\" paramid=\"2\" channel=\"0\"/>"), true,
         "CC >= 120 are used internally for VST3 Program Changes. Please use another CC. (" + path + ":5)"},
        {"an include outside the folder", "<include controllers=\"../../etc/passwd\"/>", true,
         "Included file refused (outside its folder) : ../../etc/passwd (" + path + ":3)"},
        {"a syntax error", "<midiconfig name=\"A\">", false, "[XML] Error on parse midi config file " + path},
    };
    for (const auto& c : cases)
    {
        capture.Clear();
        testsupport::WriteFileBytes(path, RootOf(c.mBody));
        MidiConfigManager manager;
        UseFolders(manager, folders);
        EXPECT_EQ(manager.LoadMIDIConfigs(path, false), c.mLoads) << c.mWhat;
        if (!c.mLoads)
        {
            EXPECT_EQ(manager.GetConfigCount(), 0u) << c.mWhat << ": a failed load adds nothing";
        }
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith(c.mLogged).size(), 1u) << c.mWhat;
        }
    }
}

TEST(MidiConfigManager, SpecialEntriesInPlaceOfTheConfigurationFilesAreSkippedAndLogged)
{
    testsupport::LogLinesCapture capture({"file", "midi"});
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        const Folders folders = FreshFolders("special");
        MidiConfigManager manager;
        UseFolders(manager, folders);
        // The installed file, the user's file and the user's edits of the controllers' configurations.
        const std::vector<std::string> places = {manager.FactoryConfigFilePath(), manager.UserConfigFilePath(),
                                                 manager.UserControllerConfigFilePath()};
        for (const std::string& place : places)
            testsupport::PlaceSpecialEntry(place, entry);
        capture.Clear();
        bool loaded = true;
        bool controllers = true;
        ASSERT_TRUE(testsupport::EndsWithin(
            std::chrono::seconds(5),
            [&] {
                loaded = manager.LoadAllMIDIConfigs(true);
                controllers = manager.LoadUserControllerConfigs(nullptr);
            },
            places))
            << NameOf(entry);
        EXPECT_FALSE(loaded) << NameOf(entry);
        EXPECT_FALSE(controllers) << NameOf(entry);
        EXPECT_EQ(manager.GetConfigCount(), 0u) << NameOf(entry);
        if (capture.Active())
        {
            for (const std::string& place : places)
                EXPECT_EQ(capture.LinesWith("Skipped " + place + ": ").size(), 1u) << NameOf(entry) << " " << place;
        }
        // What was there stays: a save writes the user's file beside it only once it is whole.
        EXPECT_TRUE(fs::exists(fs::symlink_status(manager.UserConfigFilePath()))) << NameOf(entry);
    }
}

TEST(MidiConfigManager, TwoThousandConfigurationsOfOneHundredTwentyEightAssignmentsLoadInLinearTime)
{
    const Folders folders = FreshFolders("many");
    constexpr int kConfigs = 2000;
    constexpr int kAssignments = 128;
    // Controllers 0 to 127 on one channel, the reserved ones among them (each logged with its line).
    std::string body;
    body.reserve(std::size_t(kConfigs) * kAssignments * 60);
    for (int c = 0; c < kConfigs; ++c)
    {
        body += "<midiconfig name=\"Setup " + std::to_string(c) + "\" factory=\"0\">\n";
        for (int k = 0; k < kAssignments; ++k)
            body += "<assignment controller=\"" + std::to_string(k) + "\" paramid=\"" +
                    std::to_string((c * 7 + k) % 400 + 1) + "\" channel=\"" + std::to_string(c % 16) + "\"/>\n";
        body += "</midiconfig>\n";
    }
    const std::string path = folders.mUser + "/plugin.prefmidi.xml";
    testsupport::WriteFileBytes(path, RootOf(body));
    ASSERT_GT(fs::file_size(path), std::uintmax_t(12) << 20);
    MidiConfigManager manager;
    UseFolders(manager, folders);
    testsupport::LogLinesCapture capture({"midi"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager.LoadAllMIDIConfigs(false));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(manager.GetConfigCount(), std::size_t(kConfigs));
    const MidiConfigEntry* last = manager.FindConfig({"Setup 1999", false});
    ASSERT_NE(last, nullptr);
    const MidiAssignmentCell* cell = last->mAssignments.Find(74, 1999 % 16);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->mParamId, std::uint32_t((1999 * 7 + 74) % 400 + 1));
    if (capture.Active())
    {
        // Two header lines, then 130 lines a configuration: the last one's controller 32.
        const std::size_t line = 3 + std::size_t(130) * (kConfigs - 1) + 1 + 32;
        EXPECT_EQ(capture.LinesWith("(" + path + ":" + std::to_string(line) + ")").size(), 1u);
        EXPECT_EQ(capture.LinesWith("is used internally for playlist/song selection").size(),
                  std::size_t(2 * kConfigs));
    }
    // The load once took more than a minute (every logged line was counted from the file's
    // start). An optimised build reads it within a second; the sanitizers' and a debug
    // build's cost is allowed for, still far below what counting again would take.
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER) || !defined(NDEBUG)
    constexpr double kLimit = 20.0;
#else
    constexpr double kLimit = 1.0;
#endif
    EXPECT_LT(seconds, kLimit);
}

TEST(MidiConfigManager, WhatAFileGivesBeyondItsBoundsIsLoggedAndLeftAndTheRestRead)
{
    const Folders folders = FreshFolders("bounds");
    const std::string path = folders.mUser + "/plugin.prefmidi.xml";
    const auto Assignment = [](int k) {
        return "<assignment controller=\"" + std::to_string(1 + k % 100) + "\" paramid=\"" + std::to_string(k + 1) +
               "\" channel=\"" + std::to_string(k % 16) + "\"/>\n";
    };
    const auto Configs = [&](int configs, int assignments) {
        std::string body;
        for (int c = 0; c < configs; ++c)
        {
            body += "<midiconfig name=\"C" + std::to_string(c) + "\" factory=\"0\">\n";
            for (int k = 0; k < assignments; ++k)
                body += Assignment(k);
            body += "</midiconfig>\n";
        }
        return RootOf(body);
    };
    testsupport::LogLinesCapture capture({"midi", "file"});
    const struct
    {
        const char* mWhat;
        int mConfigs;
        int mAssignments;
        std::uint32_t mRead;
        std::string mLogged;
    } cases[] = {
        {"configurations", 4097, 1, 4096u, "More than 4096 configurations: the 1 from here on are left out"},
        {"assignments of one", 1, 4100, 1u, "More than 4096 assignments in configuration C0: the rest are left out"},
        {"assignments of the text", 257, 4096, 257u, "More than 1048576 assignments: the rest of the text is left out"},
    };
    for (const auto& c : cases)
    {
        testsupport::WriteFileBytes(path, Configs(c.mConfigs, c.mAssignments));
        capture.Clear();
        MidiConfigManager manager;
        UseFolders(manager, folders);
        EXPECT_TRUE(manager.LoadAllMIDIConfigs(false)) << c.mWhat;
        EXPECT_EQ(manager.GetConfigCount(), c.mRead) << c.mWhat;
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith(c.mLogged).size(), 1u) << c.mWhat;
        }
    }
    // A file above the bound is not read at all (its size alone is looked at).
    std::filesystem::resize_file(path, (std::uintmax_t(64) << 20) + 1);
    capture.Clear();
    MidiConfigManager manager;
    UseFolders(manager, folders);
    EXPECT_FALSE(manager.LoadAllMIDIConfigs(false));
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("Skipped " + path + ": 67108865 bytes, more than the 67108864").size(), 1u);
    }
}

TEST(MidiConfigManager, AFailedSaveLeavesTheOldFileAndABrokenFileIsKeptAside)
{
    const Folders folders = FreshFolders("saves");
    const std::string path = folders.mUser + "/plugin.prefmidi.xml";
    const std::string broken = RootOf(Config("Mine", "0", "<assignment controller=\"7\" paramid=\"1\""));
    testsupport::WriteFileBytes(path, broken);
    MidiConfigManager manager;
    UseFolders(manager, folders);
    EXPECT_FALSE(manager.LoadAllMIDIConfigs(true));

    // The save cannot write beside the file: the old file stays whole.
    testsupport::LogLinesCapture capture({"midi"});
    fs::create_directories(path + ".saving/blocked");
    Learn(manager.GetConfig(0), 3, 20, 0, 0, 127, 0);
    EXPECT_FALSE(manager.SaveMIDIConfigs(path, false));
    EXPECT_EQ(testsupport::ReadFileBytes(path), broken);
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith(" Failed to save midi config pref on file " + path).size(), 1u);
    }

    // The next save that succeeds keeps the unreadable file beside the new one.
    fs::remove_all(path + ".saving");
    EXPECT_TRUE(manager.SaveCurrentConfigAs("Fresh"));
    EXPECT_EQ(testsupport::ReadFileBytes(path + ".broken"), broken);
    EXPECT_FALSE(fs::exists(path + ".saving"));
    MidiConfigManager reader;
    UseFolders(reader, folders);
    EXPECT_TRUE(reader.LoadAllMIDIConfigs(true));
    EXPECT_TRUE(reader.HasConfig({"Fresh", false}));
}

TEST(MidiConfigManager, ASaveIntoAReadOnlyFolderIsLoggedAndLeavesTheOldFileWhole)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
    SKIP_WITHOUT_TOOL("cmp");
    const Folders folders = FreshFolders("read-only");
    const std::string path = folders.mUser + "/plugin.prefmidi.xml";
    testsupport::WriteFileBytes(
        path, RootOf(Config("Mine", "0", "<assignment controller=\"20\" paramid=\"3\" channel=\"0\"/>")));
    const std::string kept = folders.mFactory + "/kept.xml";
    fs::copy_file(path, kept);
    MidiConfigManager manager;
    UseFolders(manager, folders);
    ASSERT_TRUE(manager.LoadAllMIDIConfigs(true));
    manager.SetCurrentMidiConfigName({"Mine", false});

    fs::permissions(folders.mUser, fs::perms::owner_read | fs::perms::owner_exec);
    testsupport::LogLinesCapture capture({"midi"});
    Learn(manager.GetConfig(0), 4, 21, 0, 0, 127, 0);
    manager.MarkConfigChanged(false);
    EXPECT_FALSE(manager.SaveMIDIConfigs(path, false));
    fs::permissions(folders.mUser, fs::perms::owner_all);
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith(" Failed to save midi config pref on file " + path).size(), 1u);
    }
    EXPECT_EQ(testsupport::RunCommand("cmp " + testsupport::ShellQuote(kept) + " " + testsupport::ShellQuote(path)), 0);
    EXPECT_FALSE(fs::exists(path + ".saving"));
}

TEST(MidiConfigManager, ImportNamesAnotherCopyAndExportWritesTheCurrentCells)
{
    const Folders folders = FreshFolders("import");
    const std::string bass = folders.mUser + "/bass.xml";
    testsupport::WriteFileBytes(
        bass, RootOf(Config("Bass", "0", "<assignment controller=\"74\" paramid=\"9\" channel=\"2\"/>")));
    MidiConfigManager manager;
    UseFolders(manager, folders);
    std::string name;
    for (const char* expected : {"Bass", "Bass_1", "Bass_1_1"})
    {
        ASSERT_TRUE(manager.ImportMIDIConfigFromFile(bass, name));
        EXPECT_EQ(name, expected);
    }
    const std::string pair = folders.mUser + "/pair.xml";
    testsupport::WriteFileBytes(pair, RootOf(Config("P", "0", "") + Config("Q", "0", "")));
    ASSERT_TRUE(manager.ImportMIDIConfigFromFile(pair, name));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(manager.HasConfig({"Q", false}));

    manager.SetCurrentMidiConfigName({"Bass_1", false});
    const std::string exported = folders.mUser + "/exported.xml";
    ASSERT_TRUE(manager.ExportCurrentMIDIConfigOnFile(exported, "Live Bass"));
    MidiConfigManager other;
    ASSERT_TRUE(other.ImportMIDIConfigFromFile(exported, name));
    EXPECT_EQ(name, "Live Bass");
    ASSERT_NE(other.FindConfig({"Live Bass", false}), nullptr);
    const MidiAssignmentCell* cell = other.FindConfig({"Live Bass", false})->mAssignments.Find(74, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->mParamId, 9u);
    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_TRUE(XmlLintAccepts(exported));
}

TEST(MidiConfigManager, TheStateTextSelectsAnEqualEntryElseAnUnsavedUserCopy)
{
    MidiConfigManager manager;
    MidiConfigEntry generic;
    generic.mName = "Generic";
    generic.mFactory = true;
    Learn(generic.mAssignments, 5, 74, 0, 0, 127, 0);
    manager.AddOrReplaceConfig({"Generic", true}, generic, false);
    manager.SetCurrentMidiConfigName({"Generic", true});
    const std::string untouched = manager.GetCurrentConfigAsXml();
    EXPECT_NE(untouched.find("<midiconfig name=\"Generic\" factory=\"1\">"), std::string::npos) << untouched;

    // The first edit of a factory configuration names a user copy that no user entry has.
    for (const char* taken : {"Generic", "Generic_1"})
    {
        MidiConfigEntry user;
        user.mName = taken;
        manager.AddOrReplaceConfig({taken, false}, user, false);
    }
    manager.MarkConfigChanged(false);
    Learn(manager.GetConfig(0), 6, 71, 0, 0, 64, 0);
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Generic_2");
    EXPECT_FALSE(manager.IsCurrentConfigFactory());
    const std::string edited = manager.GetCurrentConfigAsXml();

    MidiConfigManager restored;
    restored.AddOrReplaceConfig({"Generic", true}, generic, false);
    ASSERT_TRUE(restored.SetCurrentConfigFromXml(untouched));
    EXPECT_FALSE(restored.IsCurrentConfigModified()) << "the equal entry is selected";
    EXPECT_TRUE(restored.IsCurrentConfigFactory());
    ASSERT_TRUE(restored.SetCurrentConfigFromXml(edited));
    EXPECT_TRUE(restored.IsCurrentConfigModified());
    EXPECT_FALSE(restored.IsCurrentConfigFactory());
    EXPECT_EQ(restored.GetCurrentMidiConfigName(), "Generic_2");
    ASSERT_NE(restored.GetConfig(0).Find(71, 0), nullptr);
    EXPECT_EQ(restored.GetConfig(0).Find(71, 0)->mMaximum, 64);

    // A text that is not XML leaves the current configuration as it was.
    EXPECT_FALSE(restored.SetCurrentConfigFromXml("<rootnode><midiconfig name=\"A\">"));
    EXPECT_EQ(restored.GetCurrentMidiConfigName(), "Generic_2");

    // What the text never carries (takeover modes, the cells' flags, cells that drive nothing)
    // does not keep an entry from finding itself again.
    const std::optional<MidiConfigEntry> flagged = Quilvane::WrapperLib::MidiConfigFromXml(
        RootOf(Config("Pocora 3", "1",
                      R"(<assignment controller="16" paramid="5" channel="0" takeover="hook" editable="1"/>)"
                      R"(<assignment controller="17" paramid="6" channel="0" non-exclusive-param-assignment="1"/>)"
                      R"(<assignment controller="41" channel="0" editable="1"/>)")));
    ASSERT_TRUE(flagged.has_value());
    for (MidiConfigManager* side : {&manager, &restored})
        side->AddOrReplaceConfig({"Pocora 3", true}, *flagged, false);
    manager.SetCurrentMidiConfigName({"Pocora 3", true});
    ASSERT_TRUE(restored.SetCurrentConfigFromXml(manager.GetCurrentConfigAsXml()));
    EXPECT_FALSE(restored.IsCurrentConfigModified());
    EXPECT_TRUE(restored.IsCurrentConfigFactory());
    EXPECT_EQ(restored.GetCurrentMidiConfigName(), "Pocora 3");
    ASSERT_NE(restored.GetConfig(0).Find(16, 0), nullptr);
    EXPECT_EQ(restored.GetConfig(0).Find(16, 0)->mTakeoverMode, 1);
    ASSERT_NE(restored.GetConfig(0).Find(41, 0), nullptr);
    EXPECT_TRUE(restored.GetConfig(0).Find(41, 0)->mEditable);
    // Another range is another configuration.
    manager.GetConfig(0).Update(17, 0, [](MidiAssignmentCell& cell) { cell.mMaximum = 64; });
    ASSERT_TRUE(restored.SetCurrentConfigFromXml(manager.GetCurrentConfigAsXml()));
    EXPECT_TRUE(restored.IsCurrentConfigModified());
}

TEST(MidiConfigManager, AControllerSelectsItsDefaultElseItsLayout)
{
    MidiConfigManager manager;
    for (const auto& id : {MidiConfigId{"Generic", true}, MidiConfigId{"Pocora 3", true}, MidiConfigId{"Talvex", true},
                           MidiConfigId{"Stage", false}})
    {
        MidiConfigEntry entry;
        entry.mName = id.name;
        entry.mFactory = id.factory;
        manager.AddOrReplaceConfig(id, entry, false);
    }
    manager.mDefaultConfigPerController[MidiConfigManager::ControllerIndexOfName("Talvex mk3")] = "Stage";
    using Row = std::tuple<const char*, const char*, bool>;
    for (const auto& [controller, name, factory] :
         {Row{"Pocora 3", "Pocora 3", true}, Row{"Talvex Essential", "Talvex", true}, Row{"Talvex mk3", "Stage", false},
          Row{"Generic 9 Knobs", "Generic", true}, Row{"Someone Else's", "Generic", true}})
    {
        manager.SelectConfigForController(controller);
        EXPECT_EQ(manager.GetCurrentMidiConfigName(), name) << controller;
        EXPECT_EQ(manager.IsCurrentConfigFactory(), factory) << controller;
    }
    manager.RemoveConfigEntry({"Stage", false});
    EXPECT_EQ(manager.mDefaultConfigPerController[5], "");
}

TEST(MidiConfigManager, AStoredNameOfAModelFindsTheModel)
{
    using Row = std::pair<const char*, const char*>;
    for (const auto& [stored, model] :
         {Row{"Talvex mk2", "Talvex mkII"}, Row{"Talvex mkII 88", "Talvex mkII"}, Row{"Talvex 61", "Talvex"},
          Row{"Talvex 3", "Talvex mk3"}, Row{"Pocora MKII", "Pocora mkII"}, Row{"Pocora", "Pocora"},
          Row{"Talvex 62", "Talvex 62"}, Row{"", ""}})
        EXPECT_EQ(MidiConfigManager::NormalizeControllerName(stored), model) << stored;

    // The user's files name the second generation by its former name.
    const Folders folders = FreshFolders("stored-names");
    std::ofstream(folders.mUser + "/plugin.prefmidi.xml")
        << RootOf("<defaultconfigcontrollers midicontrollername=\"Talvex mk2\" config=\"Stage\"/>" +
                  Config("Stage", "0", "<assignment controller=\"20\" paramid=\"9\" channel=\"0\"/>"));
    const std::string description = folders.mFactory + "/controllers.prefmidi.xml";
    std::ofstream(description) << RootOf(
        Config("Talvex mkII", "1", "<assignment controller=\"21\" paramid=\"3\" channel=\"0\" editable=\"1\"/>"));
    const std::string edits = folders.mUser + "/controllers.prefmidi.xml";
    std::ofstream(edits) << RootOf(
        Config("Talvex mk2", "1", "<assignment controller=\"21\" paramid=\"7\" channel=\"0\"/>"));
    MidiConfigManager manager;
    UseFolders(manager, folders);
    ASSERT_TRUE(manager.LoadAllMIDIConfigs(false));
    ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(description, nullptr, false));
    ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(edits, nullptr, true));
    EXPECT_EQ(manager.mDefaultConfigPerController[MidiConfigManager::ControllerIndexOfName("Talvex mkII")], "Stage");
    manager.SelectConfigForController("Talvex mkII");
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Stage");
    manager.SetCurrentFallbackMidiConfigName("Talvex mkII");
    EXPECT_EQ(manager.GetCurrentFallbackMidiConfigName(), "Talvex mkII");
    const MidiAssignmentCell* edited = manager.GetConfig(1).Find(21, 0);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->mParamId, 7u) << "the user's edit of the model's cell";
}

TEST(MidiConfigManager, TheInstalledFactoryFileHoldsTheThreeLayouts)
{
    const std::string factory = std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources";
    const Folders folders = FreshFolders("installed");
    MidiConfigManager manager;
    manager.SetConfigFolders(factory, folders.mUser);
    testsupport::LogLinesCapture capture({"midi"});
    ASSERT_TRUE(manager.LoadAllMIDIConfigs(true));
    EXPECT_EQ(manager.GetConfigNames(true), (std::vector<std::string>{"Generic", "Pocora 3", "Talvex", "Empty"}));
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("Error"), std::vector<std::string>{});
    }
    // The knobs of the performance page are all assigned.
    const MidiConfigEntry* pocora = manager.FindConfig({"Pocora 3", true});
    ASSERT_NE(pocora, nullptr);
    for (const std::int32_t controller : {74, 71, 76, 77, 93, 18, 19, 16})
        EXPECT_NE(pocora->mAssignments.Find(controller, 0), nullptr) << controller;
    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_TRUE(XmlLintAccepts(manager.FactoryConfigFilePath()));
}

TEST(MidiConfigManager, TheDescribedControllersBringTheirOwnConfigurations)
{
    const std::string description =
        std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/controllers/controllers.prefmidi.xml";
    // The reader-added hardware parameters the descriptions name, by their ids.
    std::vector<std::string> hardware = {"Browse Preset",
                                         "Validate Preset",
                                         "Browse Filter",
                                         "Validate Filter",
                                         "Browse Back",
                                         "HW Controller Shift",
                                         "Oct Minus",
                                         "Oct Plus",
                                         "Previous Preset",
                                         "Next Preset",
                                         "HardwareSaveControl",
                                         "HardwareUndoControl",
                                         "HardwareRedoControl",
                                         "SendValuesToMIDIController",
                                         "Select TalvexMk2 Filter",
                                         "HardwareBackControl"};
    for (int button = 1; button <= 8; ++button)
        hardware.push_back("HardwareDisplayControl" + std::to_string(button));
    for (int knob = 1; knob <= 9; ++knob)
        hardware.push_back("HW Control " + std::to_string(knob));
    const auto idOf = [&hardware](const std::string& name) {
        const auto found = std::find(hardware.begin(), hardware.end(), name);
        return found == hardware.end() ? -1 : static_cast<std::int32_t>(1000 + (found - hardware.begin()));
    };
    const Folders folders = FreshFolders("described");
    MidiConfigManager manager;
    UseFolders(manager, folders);
    testsupport::LogLinesCapture capture({"midi"});
    ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(description, idOf, false));
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("Error"), std::vector<std::string>{});
    }
    // One configuration per model the configurations know, the generic one chosen first.
    std::vector<std::string> names;
    for (const MidiConfigEntry& entry : manager.mFallbackConfigs)
    {
        names.push_back(entry.mName);
        EXPECT_TRUE(entry.mFactory) << entry.mName;
        EXPECT_FALSE(entry.mReadOnly) << entry.mName;
    }
    EXPECT_EQ(names, MidiConfigManager::KnownControllerNames());
    EXPECT_EQ(manager.GetCurrentFallbackMidiConfigName(), "Generic MIDI Controller");

    for (const std::string& model : MidiConfigManager::KnownControllerNames())
    {
        SCOPED_TRACE(model);
        manager.SetCurrentFallbackMidiConfigName(model);
        EXPECT_EQ(manager.GetCurrentFallbackMidiConfigName(), model);
        std::size_t driven = 0;
        std::size_t editable = 0;
        for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
            for (std::int32_t controller = 0; controller < MidiAssignments::kControllersPerChannel; ++controller)
                if (const MidiAssignmentCell* cell = manager.GetConfig(1).Find(controller, channel))
                {
                    // The buttons send on channel 16; the knobs, on channel 1, drive the hardware
                    // controls in their order until the musician gives them parameters of their own.
                    EXPECT_TRUE(controller != 0 && controller != 32 && controller < 120) << controller;
                    if (cell->mEditable)
                    {
                        ++editable;
                        EXPECT_EQ(channel, 0) << controller;
                        EXPECT_EQ(cell->mParamId,
                                  static_cast<std::uint32_t>(idOf("HW Control " + std::to_string(controller - 40))))
                            << controller;
                    }
                    else
                    {
                        ++driven;
                        EXPECT_EQ(channel, 15) << controller;
                        EXPECT_GE(cell->mParamId, 1000u) << controller;
                    }
                }
        const bool generic = model == "Generic MIDI Controller";
        EXPECT_EQ(driven != 0, !generic);
        // The models without faders are those whose faders the MIDI page hides.
        EXPECT_EQ(editable != 0, !generic && model != "Pocora" && model != "Pocora mkII");
    }
    manager.SetCurrentFallbackMidiConfigName("Talvex mk3");
    const MidiAssignmentCell* shift = manager.GetConfig(1).Find(107, 15);
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->mParamId, static_cast<std::uint32_t>(idOf("HW Controller Shift")));

    // The user's edits of the model reach its faders only.
    const std::string edits = folders.mUser + "/controllers.prefmidi.xml";
    std::ofstream(edits) << RootOf(Config("Talvex mk3", "1",
                                          "<assignment controller=\"41\" paramid=\"7\" channel=\"0\"/>"
                                          "<assignment controller=\"107\" paramid=\"8\" channel=\"15\"/>"));
    ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(edits, idOf, true));
    const MidiAssignmentCell* fader = manager.GetConfig(1).Find(41, 0);
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->mParamId, 7u);
    EXPECT_EQ(manager.GetConfig(1).Find(107, 15)->mParamId, static_cast<std::uint32_t>(idOf("HW Controller Shift")));
    // A fader the user's file leaves out was cleared by the user.
    std::ofstream(edits) << RootOf(
        Config("Talvex mk3", "1", "<assignment controller=\"42\" paramid=\"5\" channel=\"0\"/>"));
    ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(edits, idOf, true));
    EXPECT_EQ(manager.GetConfig(1).Find(41, 0)->mParamId, 0xFFFFFFFFu);
    EXPECT_EQ(manager.GetConfig(1).Find(42, 0)->mParamId, 5u);
    // Saved, the user's controller file holds the cells the user may edit, and only those.
    ASSERT_TRUE(manager.SaveMIDIConfigs(edits, true));
    const std::string saved = testsupport::ReadFileBytes(edits);
    EXPECT_NE(saved.find("<assignment controller=\"41\" paramid=\"-1\" channel=\"0\" editable=\"1\"/>"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<assignment controller=\"42\" paramid=\"5\" channel=\"0\" editable=\"1\"/>"),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("controller=\"107\""), std::string::npos) << saved;
    MidiConfigManager again;
    UseFolders(again, folders);
    ASSERT_TRUE(again.LoadFallbackMIDIConfigs(description, idOf, false));
    ASSERT_TRUE(again.LoadFallbackMIDIConfigs(edits, idOf, true));
    again.SetCurrentFallbackMidiConfigName("Talvex mk3");
    EXPECT_EQ(again.GetConfig(1).Find(42, 0)->mParamId, 5u);
    EXPECT_EQ(again.GetConfig(1).Find(107, 15)->mParamId, static_cast<std::uint32_t>(idOf("HW Controller Shift")));

    // The product's own controller file adds its models, without the files it includes.
    const std::string product = folders.mFactory + "/Orvella.xml";
    std::ofstream(product) << RootOf(
        Config("Mirafon", "0", "<assignment controller=\"20\" param=\"Oct Plus\" channel=\"15\"/>") +
        "<include controllers=\"more.xml\"/>");
    std::ofstream(folders.mFactory + "/more.xml") << RootOf(Config("Kelvora VST", "1", ""));
    MidiConfigManager withProduct;
    UseFolders(withProduct, folders);
    withProduct.SetProductControllerFile(product);
    ASSERT_TRUE(withProduct.LoadFallbackMIDIConfigs(description, idOf, false));
    EXPECT_TRUE(withProduct.HasFallbackConfig("Talvex mk3"));
    EXPECT_TRUE(withProduct.HasFallbackConfig("Mirafon"));
    EXPECT_FALSE(withProduct.HasFallbackConfig("Kelvora VST"));
    withProduct.SetCurrentFallbackMidiConfigName("Mirafon");
    ASSERT_NE(withProduct.GetConfig(1).Find(20, 15), nullptr);
    EXPECT_EQ(withProduct.GetConfig(1).Find(20, 15)->mParamId, static_cast<std::uint32_t>(idOf("Oct Plus")));
    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_TRUE(XmlLintAccepts(description));
}

namespace MidiConfigManagerTest
{
/** A manager with the current configuration "Mine" and a selected fallback configuration. */
void WithFallback(MidiConfigManager& manager, const std::string& fallbackName, bool readOnly)
{
    MidiConfigEntry mine;
    mine.mName = "Mine";
    Learn(mine.mAssignments, 1, 74, 0, 0, 127, 0);
    Learn(mine.mAssignments, 6, 23, 0, 0, 127, 0);
    manager.AddOrReplaceConfig({"Mine", false}, mine, false);
    manager.SetCurrentMidiConfigName({"Mine", false});
    MidiConfigEntry hardware;
    hardware.mName = fallbackName;
    hardware.mFactory = true;
    hardware.mReadOnly = readOnly;
    Learn(hardware.mAssignments, 2, 74, 0, 0, 127, 4);
    Learn(hardware.mAssignments, 3, 20, 0, 0, 127, 4);
    Learn(hardware.mAssignments, 4, 22, 0, 0, 127, 0);
    Learn(hardware.mAssignments, 5, 23, 0, 0, 127, 4);
    hardware.mAssignments.Update(23, 0, [](MidiAssignmentCell& cell) { cell.mIgnore = true; });
    hardware.mAssignments.AssignRpn(8, 300, 0, true);
    manager.mFallbackConfigs.push_back(hardware);
    manager.SetCurrentFallbackMidiConfigName(fallbackName);
}
} // namespace MidiConfigManagerTest

TEST(MidiConfigManager, AReassignedCellKeepsItsTakeoverModeAndFlags)
{
    // CC 20 and 23 share their parameters with other controllers, CC 21 is the user's to edit.
    const std::string file =
        RootOf(Config("Knobs", "1",
                      "<assignment controller=\"20\" paramid=\"5\" channel=\"0\" takeover=\"hook\" "
                      "non-exclusive-param-assignment=\"1\"/>"
                      "<assignment controller=\"21\" paramid=\"6\" channel=\"0\" takeover=\"scale\" editable=\"1\"/>"
                      "<assignment controller=\"22\" paramid=\"7\" channel=\"0\" takeover=\"knob\"/>"
                      "<assignment controller=\"23\" paramid=\"9\" channel=\"0\" takeover=\"hook\" "
                      "non-exclusive-param-assignment=\"1\"/>"
                      "<assignment controller=\"24\" paramid=\"9\" channel=\"0\"/>"));
    const std::optional<MidiConfigEntry> read = Quilvane::WrapperLib::MidiConfigFromXml(file);
    ASSERT_TRUE(read.has_value());

    struct Cell
    {
        std::int32_t mController;
        std::int32_t mParam; // -1: the cell stays and drives nothing; -2: no cell
        std::int32_t mTakeover;
        bool mEditable;
        bool mNonExclusive;
    };
    const struct
    {
        const char* mName;
        std::int32_t mParam;
        std::int32_t mController;
        std::vector<Cell> mCells;
    } cases[] = {
        {"as read: a second controller joins a non-exclusive one",
         -3,
         0,
         {{23, 9, 1, false, true}, {24, 9, 0, false, false}}},
        {"a non-exclusive cell takes another parameter", 40, 20, {{20, 40, 1, false, true}}},
        {"an editable cell takes another parameter", 40, 21, {{21, 40, 2, true, false}}},
        {"a plain cell starts over", 40, 22, {{22, 40, 0, false, false}}},
        {"learned onto a non-exclusive cell, the parameter keeps its controller",
         7,
         20,
         {{20, 7, 1, false, true}, {22, 7, 4, false, false}}},
        {"a non-exclusive old cell keeps the parameter", 5, 22, {{22, 5, 0, false, false}, {20, 5, 1, false, true}}},
        {"a move frees the editable old cell with its flags",
         6,
         30,
         {{30, 6, 0, false, false}, {21, -1, 2, true, false}}},
        {"a removal keeps the non-exclusive cells", 9, -1, {{23, 9, 1, false, true}, {24, -2, 0, false, false}}},
        {"a removal frees an editable cell", 6, -1, {{21, -1, 2, true, false}}},
    };
    for (const auto& c : cases)
    {
        MidiAssignments config = read->mAssignments;
        if (c.mParam != -3)
        {
            EXPECT_TRUE(config.Assign(static_cast<std::uint32_t>(c.mParam), c.mController, c.mController < 0 ? -1 : 0))
                << c.mName;
        }
        for (const Cell& expected : c.mCells)
        {
            const MidiAssignmentCell* cell = config.Find(expected.mController, 0);
            ASSERT_EQ(cell != nullptr, expected.mParam != -2) << c.mName << ": CC " << expected.mController;
            if (cell == nullptr)
                continue;
            EXPECT_EQ(static_cast<std::int32_t>(cell->mParamId), expected.mParam)
                << c.mName << ": CC " << expected.mController;
            EXPECT_EQ(cell->mTakeoverMode, expected.mTakeover) << c.mName << ": CC " << expected.mController;
            EXPECT_EQ(cell->mEditable, expected.mEditable) << c.mName << ": CC " << expected.mController;
            EXPECT_EQ(cell->mNonExclusive, expected.mNonExclusive) << c.mName << ": CC " << expected.mController;
            // The processing thread's lookups see the kept mode.
            Quilvane::WrapperLib::MidiAssignmentEntry entry;
            ASSERT_TRUE(config.ReadPublished(expected.mController, 0, entry)) << c.mName;
            EXPECT_EQ(entry.mTakeoverMode, expected.mTakeover) << c.mName << ": CC " << expected.mController;
        }
    }
    // An ignored cell stays when its parameter goes elsewhere or is removed; learning onto it
    // makes it an ordinary cell.
    const std::optional<MidiConfigEntry> ignored = Quilvane::WrapperLib::MidiConfigFromXml(
        RootOf(Config("Knobs", "1",
                      R"(<assignment controller="25" paramid="8" channel="0" takeover="hook" ignore="1"/>)"
                      R"(<assignment controller="26" paramid="8" channel="0"/>)"
                      R"(<assignment controller="27" paramid="10" channel="0" ignore="2"/>)")));
    ASSERT_TRUE(ignored.has_value());
    MidiAssignments config = ignored->mAssignments;
    ASSERT_NE(config.Find(25, 0), nullptr);
    EXPECT_TRUE(config.Find(25, 0)->mIgnore);
    EXPECT_FALSE(config.Find(27, 0)->mIgnore) << "only 1 ignores";
    EXPECT_EQ(config.PairsOf(8).size(), 2u);
    EXPECT_TRUE(config.Assign(8, -1, -1));
    EXPECT_EQ(config.PairsOf(8), (std::vector<std::pair<std::int32_t, std::int32_t>>{{25, 0}}));
    EXPECT_TRUE(config.Assign(8, 25, 0));
    const MidiAssignmentCell* learned = config.Find(25, 0);
    ASSERT_NE(learned, nullptr);
    EXPECT_FALSE(learned->mIgnore);
    EXPECT_EQ(learned->mTakeoverMode, 1);
    Quilvane::WrapperLib::MidiAssignmentEntry published;
    ASSERT_TRUE(config.ReadPublished(25, 0, published));
    EXPECT_FALSE(published.mIgnore);

    // The editor's list of the controllers that share a parameter.
    EXPECT_EQ(read->mAssignments.PairsOf(9, true), (std::vector<std::pair<std::int32_t, std::int32_t>>{{23, 0}}));
    EXPECT_EQ(read->mAssignments.PairsOf(9).size(), 2u);
}

TEST(MidiConfigManager, TheLookupWeighsTheCurrentConfigurationAgainstTheFallback)
{
    const struct
    {
        const char* mFallback;
        bool mReadOnly;
        bool mCurrentFirst;
        std::int32_t mController;
        bool mUseFallback;
        std::uint32_t mExpected; // 0 for none
        std::int32_t mMode;      // the current configuration's "none" is the global mode (5)
    } cases[] = {
        {"Pocora 3", false, true, 74, true, 1, 5},   // the current cell wins
        {"Pocora 3", false, false, 74, true, 2, 4},  // else the fallback's
        {"Pocora 3", false, true, 74, false, 1, 5},  // the fallback is not asked
        {"Pocora 3", false, true, 20, true, 3, 4},   // a cell only the fallback assigns
        {"Pocora 3", false, true, 22, true, 4, 0},   // a fallback cell keeps its "none"
        {"Pocora 3", true, true, 21, true, 0, 0},    // a read-only fallback has the last word
        {"Pocora 3", false, false, 21, true, 0, 0},  // nothing assigns it
        {"Default", false, false, 74, true, 1, 5},   // yields to a named current configuration
        {"Default", true, false, 74, true, 2, 4},    // unless read-only
        {"Pocora 3", false, false, 23, true, 0, 0},  // an ignored fallback cell silences the controller
        {"Pocora 3", false, true, 23, true, 6, 5},   // unless the current cell comes first
        {"Default", false, false, 23, true, 6, 5},   // a fallback that yields lets the current cell answer
        {"Default", true, false, 23, true, 5, 4},    // a read-only one that yields answers, ignored or not
        {"Pocora 3", false, false, 130, true, 0, 0}, // out of the table: dropped
    };
    for (const auto& c : cases)
    {
        MidiConfigManager manager;
        WithFallback(manager, c.mFallback, c.mReadOnly);
        manager.mCurrentConfigFirst = c.mCurrentFirst;
        Quilvane::WrapperLib::MidiAssignmentEntry entry;
        const bool found = manager.LookupPublished(c.mController, 0, c.mUseFallback, entry);
        EXPECT_EQ(found, c.mExpected != 0) << c.mFallback << " " << c.mController;
        if (found)
        {
            EXPECT_EQ(entry.mParamId, c.mExpected) << c.mFallback << " " << c.mController;
            EXPECT_EQ(entry.mTakeoverMode, c.mMode) << c.mFallback << " " << c.mController;
        }
    }
    // Without a selected fallback configuration the current one answers.
    MidiConfigManager manager;
    WithFallback(manager, "Pocora 3", true);
    manager.SetCurrentFallbackMidiConfigName("Unknown");
    Quilvane::WrapperLib::MidiAssignmentEntry entry;
    EXPECT_FALSE(manager.LookupPublished(20, 0, true, entry));
    ASSERT_TRUE(manager.LookupPublished(74, 0, true, entry));
    EXPECT_EQ(entry.mParamId, 1u);
}

TEST(MidiConfigManager, LookupsOnOtherThreadsReadWholeCellsWhileConfigurationsSwitch)
{
    MidiConfigManager manager;
    WithFallback(manager, "Pocora 3", false);
    MidiConfigEntry other;
    other.mName = "Other";
    Learn(other.mAssignments, 9, 74, 0, 10, 20, 0);
    manager.AddOrReplaceConfig({"Other", false}, other, false);
    std::atomic<bool> torn{false};
    std::atomic<int> finished{0};
    const auto lookups = [&] {
        Quilvane::WrapperLib::MidiAssignmentEntry entry;
        for (int i = 0; i < 100000; ++i)
        {
            if (manager.LookupPublished(74, 0, true, entry))
            {
                const bool mine = entry.mParamId == 1 && entry.mMinimum == 0 && entry.mMaximum == 127;
                const bool theOther = entry.mParamId == 9 && entry.mMinimum == 10 && entry.mMaximum == 20;
                const bool hardware = entry.mParamId == 2;
                if (!mine && !theOther && !hardware)
                    torn = true;
            }
            // The fallback configuration's NRPN is its own or none.
            std::uint32_t param = 0;
            if (manager.GetConfig(1).ReadPublishedRpn(300, 0, true, param) && param != 8)
                torn = true;
        }
        ++finished;
    };
    std::thread setter(lookups);
    std::thread audio(lookups);
    // The message thread switches for as long as the lookups run.
    for (int i = 0; finished.load() < 2; ++i)
    {
        manager.SetCurrentMidiConfigName({i % 2 == 0 ? "Other" : "Mine", false});
        manager.SetCurrentFallbackMidiConfigName(i % 3 == 0 ? "" : "Pocora 3");
    }
    setter.join();
    audio.join();
    EXPECT_FALSE(torn);
}

TEST(MidiConfigManager, RpnAndNrpnAssignmentsTakeTheirParametersAsControllerCellsDo)
{
    enum Kind
    {
        kCc,
        kRpn,
        kNrpn
    };
    struct Expected
    {
        Kind mKind;
        std::int32_t mNumber;
        std::int32_t mChannel;
        std::int32_t mParam; // -1: kept, driving nothing; -2: none
        bool mEditable;
    };
    const struct
    {
        const char* mName;
        const char* mAssignments;
        std::vector<Expected> mExpected;
    } cases[] = {
        {"a later controller cell takes the parameter from an NRPN",
         R"(<assignment nrpn="300" paramid="9" channel="1"/><assignment controller="20" paramid="9" channel="0"/>)",
         {{kNrpn, 300, 1, -2, false}, {kCc, 20, 0, 9, false}}},
        {"an NRPN takes it from an editable cell, which stays",
         R"(<assignment controller="21" paramid="9" channel="0" editable="1"/>)"
         R"(<assignment nrpn="300" paramid="9" channel="1"/>)",
         {{kCc, 21, 0, -1, true}, {kNrpn, 300, 1, 9, false}}},
        {"a non-exclusive NRPN shares its parameter",
         R"(<assignment nrpn="300" paramid="9" channel="1" non-exclusive-param-assignment="1"/>)"
         R"(<assignment controller="20" paramid="9" channel="0"/>)",
         {{kNrpn, 300, 1, 9, false}, {kCc, 20, 0, 9, false}}},
        {"an RPN and an NRPN of one number are apart; an editable RPN stays free",
         R"(<assignment rpn="5" paramid="9" channel="0" editable="1"/><assignment nrpn="5" paramid="9" channel="0"/>)",
         {{kRpn, 5, 0, -1, true}, {kNrpn, 5, 0, 9, false}}},
        {"the same number read twice keeps the later parameter",
         R"(<assignment rpn="5" paramid="9" channel="0"/><assignment rpn="5" paramid="10" channel="0"/>)",
         {{kRpn, 5, 0, 10, false}}},
        {"without a parameter only an editable one is kept",
         R"(<assignment nrpn="6" channel="0" editable="1"/><assignment nrpn="7" channel="0"/>)",
         {{kNrpn, 6, 0, -1, true}, {kNrpn, 7, 0, -2, false}}},
        {"numbers and channels beyond their range are dropped",
         R"(<assignment rpn="16384" paramid="9" channel="0"/><assignment nrpn="1" paramid="9" channel="16"/>)",
         {{kRpn, 16383, 0, -2, false}, {kNrpn, 1, 15, -2, false}}},
    };
    for (const auto& c : cases)
    {
        const std::optional<MidiConfigEntry> read =
            Quilvane::WrapperLib::MidiConfigFromXml(RootOf(Config("Pad", "1", c.mAssignments)));
        ASSERT_TRUE(read.has_value()) << c.mName;
        const MidiAssignments& config = read->mAssignments;
        for (const Expected& e : c.mExpected)
        {
            const std::string where = std::string(c.mName) + ": " + std::to_string(e.mKind) + " " +
                                      std::to_string(e.mNumber) + "/" + std::to_string(e.mChannel);
            std::int32_t param = -2;
            bool editable = false;
            if (e.mKind == kCc)
            {
                if (const MidiAssignmentCell* cell = config.Find(e.mNumber, e.mChannel))
                {
                    param = static_cast<std::int32_t>(cell->mParamId);
                    editable = cell->mEditable;
                }
            }
            else
            {
                const auto& table = config.RpnTable(e.mKind == kNrpn);
                const auto found = table.find(MidiAssignments::RpnKey(e.mChannel, e.mNumber));
                if (found != table.end())
                {
                    param = static_cast<std::int32_t>(found->second.mParamId);
                    editable = found->second.mEditable;
                }
                // The host's setter reads the published table: it holds what drives a parameter.
                std::uint32_t published = 0;
                EXPECT_EQ(config.ReadPublishedRpn(e.mNumber, e.mChannel, e.mKind == kNrpn, published), param >= 0)
                    << where;
                if (param >= 0)
                {
                    EXPECT_EQ(published, static_cast<std::uint32_t>(param)) << where;
                }
            }
            EXPECT_EQ(param, e.mParam) << where;
            EXPECT_EQ(editable, e.mEditable) << where;
        }
    }

    // The range in 1/16383 steps and the flags the files give.
    const std::optional<MidiConfigEntry> read = Quilvane::WrapperLib::MidiConfigFromXml(RootOf(
        Config("Pad", "1",
               R"(<assignment rpn="7" paramid="8" channel="2" min="0.25" max="0.75" sendrpnbyaction="1" )"
               R"(editable="1" non-exclusive-param-assignment="1"/><assignment nrpn="8" paramid="9" channel="2"/>)")));
    ASSERT_TRUE(read.has_value());
    const Quilvane::WrapperLib::MidiRpnAssignment& rpn = read->mAssignments.RpnTable(false).at(2 * 16384 + 7);
    EXPECT_EQ(rpn.mMinimum, 4096);  // 4095.75
    EXPECT_EQ(rpn.mMaximum, 12287); // 12287.25
    EXPECT_TRUE(rpn.mSendByAction);
    EXPECT_TRUE(rpn.mEditable);
    EXPECT_TRUE(rpn.mNonExclusive);
    const Quilvane::WrapperLib::MidiRpnAssignment& nrpn = read->mAssignments.RpnTable(true).at(2 * 16384 + 8);
    EXPECT_EQ(nrpn.mMinimum, 0);
    EXPECT_EQ(nrpn.mMaximum, 16383);
    EXPECT_FALSE(nrpn.mSendByAction || nrpn.mEditable || nrpn.mNonExclusive);
}

TEST(MidiConfigManager, AControllerFileKeepsTheEditableRpnAndNrpnAssignments)
{
    const Folders folders = FreshFolders("controller-rpn");
    const std::string description = folders.mFactory + "/controllers.prefmidi.xml";
    std::ofstream(description) << RootOf(
        Config("Pad", "1",
               R"(<assignment controller="41" channel="0" editable="1"/>)"
               R"(<assignment controller="42" channel="0" ignore="1" editable="1"/>)"
               R"(<assignment nrpn="300" paramid="9" channel="1" min="0.25" editable="1"/>)"
               R"(<assignment nrpn="301" paramid="10" channel="1"/>)"
               R"(<assignment rpn="7" paramid="8" channel="2" editable="1"/>)"
               R"(<assignment rpn="9" channel="3" editable="1"/>)"));
    {
        MidiConfigManager manager;
        UseFolders(manager, folders);
        ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(description, nullptr, false));
        manager.SetCurrentFallbackMidiConfigName("Pad");
        // The user may now change NRPN 301; a number without an assignment gets none.
        manager.SetRpnAssignmentFlag(true, 301, 1, true, true);
        manager.SetRpnAssignmentFlag(true, 301, 1, false, true);
        manager.SetRpnAssignmentFlag(true, 16384, 1, true, true);
        EXPECT_EQ(manager.GetConfig(1).RpnTable(false).count(1 * 16384 + 301), 0u);
        // Selecting another configuration stores the working copy in its list.
        manager.SetCurrentFallbackMidiConfigName("");
        const std::string path = manager.UserControllerConfigFilePath();
        ASSERT_TRUE(manager.SaveMIDIConfigs(path, true));
        const std::string text = testsupport::ReadFileBytes(path);
        // Editable entries only, the cells first, then the NRPN and the RPN assignments by channel and number.
        const std::vector<std::string> lines = {
            R"(<assignment controller="41" paramid="-1" channel="0" editable="1"/>)",
            // An ignored cell stays ignored when the file is read again.
            R"(<assignment controller="42" paramid="-1" channel="0" editable="1" ignore="1"/>)",
            R"(<assignment nrpn="300" paramid="9" min="0.250015" channel="1" editable="1"/>)",
            R"(<assignment nrpn="301" paramid="10" channel="1" editable="1"/>)",
            R"(<assignment rpn="7" paramid="8" channel="2" editable="1"/>)",
            R"(<assignment rpn="9" paramid="-1" channel="3" editable="1"/>)",
        };
        std::size_t at = 0;
        for (const std::string& line : lines)
        {
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << text;
            at = found + line.size();
        }
        std::size_t assignments = 0;
        for (std::size_t found = text.find("<assignment"); found != std::string::npos;
             found = text.find("<assignment", found + 1))
            ++assignments;
        EXPECT_EQ(assignments, lines.size()) << text;
        SKIP_WITHOUT_TOOL("xmllint");
        EXPECT_TRUE(XmlLintAccepts(path)) << text;
    }

    // The user's controller file changes the editable assignments it names, and only those.
    std::ofstream(folders.mUser + "/controllers.prefmidi.xml")
        << RootOf(Config("Pad", "1",
                         R"(<assignment nrpn="300" paramid="11" channel="1" max="0.5" editable="1"/>)"
                         R"(<assignment rpn="9" paramid="12" channel="3" editable="1"/>)"
                         R"(<assignment nrpn="301" paramid="13" channel="1" editable="1"/>)"));
    MidiConfigManager manager;
    UseFolders(manager, folders);
    ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(description, nullptr, false));
    manager.SetCurrentFallbackMidiConfigName("Pad");
    ASSERT_TRUE(manager.LoadFallbackMIDIConfigs(folders.mUser + "/controllers.prefmidi.xml", nullptr, true));
    const MidiAssignments& working = manager.GetConfig(1);
    using Row = std::tuple<bool, std::int32_t, std::int32_t, std::uint32_t, int, int>;
    for (const auto& [nrpn, number, channel, param, minimum, maximum] :
         {Row{true, 300, 1, 11u, 0, 8192}, Row{true, 301, 1, 10u, 0, 16383}, Row{false, 7, 2, 8u, 0, 16383},
          Row{false, 9, 3, 12u, 0, 16383}})
    {
        const Quilvane::WrapperLib::MidiRpnAssignment& rpn =
            working.RpnTable(nrpn).at(MidiAssignments::RpnKey(channel, number));
        EXPECT_EQ(rpn.mParamId, param) << number;
        EXPECT_EQ(rpn.mMinimum, minimum) << number;
        EXPECT_EQ(rpn.mMaximum, maximum) << number;
        std::uint32_t published = 0;
        ASSERT_TRUE(working.ReadPublishedRpn(number, channel, nrpn, published)) << number;
        EXPECT_EQ(published, param) << number;
    }
}

TEST(MidiConfigManager, TheSharingAndEditingFlagsChangeOnlyAssignmentsThatExist)
{
    MidiConfigManager manager;
    WithFallback(manager, "Pocora 3", false);
    MidiAssignments& current = manager.GetConfig(0);
    // A controller set to share its parameter lets a second one join it.
    manager.SetAssignmentNonExclusive(true, 74, 0, false);
    manager.SetAssignmentNonExclusive(true, 75, 0, false);
    EXPECT_EQ(current.Find(75, 0), nullptr);
    EXPECT_FALSE(manager.GetConfig(1).Find(74, 0)->mNonExclusive);
    ASSERT_TRUE(current.Assign(1, 20, 0));
    EXPECT_EQ(current.PairsOf(1).size(), 2u);
    // Set back, the next controller takes the parameter from the others.
    manager.SetAssignmentNonExclusive(false, 74, 0, false);
    ASSERT_TRUE(current.Assign(1, 21, 0));
    EXPECT_EQ(current.PairsOf(1), (std::vector<std::pair<std::int32_t, std::int32_t>>{{21, 0}}));

    // The same for an NRPN of the fallback configuration.
    MidiAssignments& fallback = manager.GetConfig(1);
    fallback.AssignRpn(7, 300, 1, true);
    manager.SetRpnAssignmentNonExclusive(true, 300, 1, true, true);
    manager.SetRpnAssignmentNonExclusive(true, 300, 1, false, true);
    manager.SetRpnAssignmentNonExclusive(true, 300, 1, true, false);
    manager.SetRpnAssignmentNonExclusive(true, -1, 1, true, true);
    EXPECT_TRUE(fallback.RpnTable(true).at(1 * 16384 + 300).mNonExclusive);
    EXPECT_TRUE(fallback.RpnTable(false).empty());
    EXPECT_TRUE(current.RpnTable(true).empty());
    fallback.AssignRpn(7, 5, 0, false);
    std::uint32_t param = 0;
    EXPECT_TRUE(fallback.ReadPublishedRpn(300, 1, true, param));
    EXPECT_TRUE(fallback.ReadPublishedRpn(5, 0, false, param));
    manager.SetRpnAssignmentNonExclusive(false, 300, 1, true, true);
    ASSERT_TRUE(fallback.Assign(7, 30, 0));
    EXPECT_FALSE(fallback.ReadPublishedRpn(300, 1, true, param));
    EXPECT_FALSE(fallback.ReadPublishedRpn(5, 0, false, param));
}

TEST(MidiConfigManager, RpnAssignmentsBeyondThePublishedTableAreLoggedAndNotHeard)
{
    testsupport::LogLinesCapture capture({"midi"});
    MidiAssignments config;
    const std::int32_t count = static_cast<std::int32_t>(MidiAssignments::kPublishedRpns) + 3;
    for (std::int32_t number = 0; number < count; ++number)
        config.AssignRpn(static_cast<std::uint32_t>(100 + number), number, 0, true);
    std::size_t heard = 0;
    for (std::int32_t number = 0; number < count; ++number)
    {
        std::uint32_t param = 0;
        if (config.ReadPublishedRpn(number, 0, true, param))
        {
            ++heard;
            EXPECT_EQ(param, static_cast<std::uint32_t>(100 + number));
        }
    }
    EXPECT_EQ(heard, MidiAssignments::kPublishedRpns);
    std::uint32_t param = 0;
    EXPECT_FALSE(config.ReadPublishedRpn(5000, 0, true, param)) << "a full table still answers none";
    if (capture.Active())
    {
        EXPECT_FALSE(capture.LinesWith("Too many RPN and NRPN assignments: 3 beyond the first 1024").empty());
    }
}

TEST(MidiConfigManager, AParametersPublishedPairsAreItsPairsAndAnotherThreadReadsThemWhileTheyAreReplaced)
{
    // Two configurations that give parameter 7 two controllers and one, and give parameter 9 one.
    MidiAssignments two;
    ASSERT_TRUE(two.Assign(7, 30, 0));
    ASSERT_TRUE(two.Update(30, 0, [](MidiAssignmentCell& cell) { cell.mNonExclusive = true; }));
    ASSERT_TRUE(two.Assign(7, 11, 3));
    ASSERT_TRUE(two.Assign(9, 74, 1));
    MidiAssignments one;
    ASSERT_TRUE(one.Assign(7, 12, 15));
    for (const MidiAssignments* config : {&two, &one})
        for (const std::uint32_t param : {7u, 9u, 8u})
            EXPECT_EQ(config->PublishedPairsOf(param), config->PairsOf(param)) << param;
    const std::vector<std::pair<std::int32_t, std::int32_t>> pairsOfTwo = two.PairsOf(7);
    const std::vector<std::pair<std::int32_t, std::int32_t>> pairsOfOne = one.PairsOf(7);
    EXPECT_EQ(pairsOfTwo.size(), 2u);

    // A host thread asks while the message thread replaces the working copy as a whole: it
    // reads either configuration's pairs, or, for a moment, a part of them.
    MidiAssignments working(one);
    std::atomic<bool> done{false};
    std::atomic<int> unknown{0};
    std::thread host([&] {
        while (!done.load())
            for (const auto& pair : working.PublishedPairsOf(7))
                if (std::find(pairsOfTwo.begin(), pairsOfTwo.end(), pair) == pairsOfTwo.end() &&
                    std::find(pairsOfOne.begin(), pairsOfOne.end(), pair) == pairsOfOne.end())
                    unknown.fetch_add(1);
    });
    for (int i = 0; i < 300; ++i)
        working = i % 2 == 0 ? two : one;
    done = true;
    host.join();
    EXPECT_EQ(unknown.load(), 0);
    EXPECT_EQ(working.PublishedPairsOf(7), pairsOfOne);
}

TEST(MidiConfigManager, EveryParametersPublishedPairsAreItsPairsThroughEditsCopiesAndReplacements)
{
    // Small ids in a row and ids spread as name hashes are; among them the assigned ones.
    std::vector<std::uint32_t> params;
    for (std::uint32_t id = 0; id < 3000; ++id)
        params.push_back(id);
    for (std::uint32_t i = 1; i <= 3000; ++i)
        params.push_back(i * 2246822519u);
    const auto expectSame = [&params](const MidiAssignments& config, const char* stage) {
        int differing = 0;
        for (const std::uint32_t param : params)
            if (config.PublishedPairsOf(param) != config.PairsOf(param) && ++differing <= 3)
                ADD_FAILURE() << stage << ": parameter " << param;
        EXPECT_EQ(differing, 0) << stage;
    };
    MidiAssignments config;
    expectSame(config, "none assigned");
    ASSERT_TRUE(config.Assign(7, 30, 0));
    ASSERT_TRUE(config.Assign(2246822519u, 1, 0));
    ASSERT_TRUE(config.Assign(2999, 74, 15));
    ASSERT_TRUE(config.Assign(1000, 11, 3));
    ASSERT_TRUE(config.Update(11, 3, [](MidiAssignmentCell& cell) { cell.mParamId = 1001; }));
    expectSame(config, "assigned and edited");
    // Moved to another controller, and taken away.
    ASSERT_TRUE(config.Assign(7, 31, 0));
    config.Assign(2999, -1, 0);
    expectSame(config, "moved and removed");
    const MidiAssignments copy(config);
    expectSame(copy, "a copy");
    MidiAssignments replaced;
    ASSERT_TRUE(replaced.Assign(5, 2, 2));
    replaced = config;
    expectSame(replaced, "replaced as a whole");
    EXPECT_EQ(replaced.PublishedPairsOf(1001), (std::vector<std::pair<std::int32_t, std::int32_t>>{{11, 3}}));
    EXPECT_TRUE(replaced.PublishedPairsOf(5).empty()) << "the cell of the configuration replaced";
}

TEST(MidiConfigManager, AListedConfigurationKeepsNoPublishedTablesAndItsWorkingCopyIsHeard)
{
    const Folders folders = FreshFolders("kepttables");
    MidiConfigManager manager;
    UseFolders(manager, folders);
    Learn(manager.GetConfig(0), 12, 74, 1, 32, 95, 2);
    ASSERT_TRUE(manager.SaveCurrentConfigAs("Listed"));
    const MidiConfigEntry* listed = manager.FindConfig({"Listed", false});
    ASSERT_NE(listed, nullptr);
    EXPECT_FALSE(listed->mAssignments.KeepsPublishedTables());
    EXPECT_TRUE(manager.GetConfig(0).KeepsPublishedTables());
    EXPECT_TRUE(manager.GetConfig(1).KeepsPublishedTables());

    // A listed configuration answers from its cells, and so does a copy of it.
    const MidiAssignments copy = listed->mAssignments;
    EXPECT_FALSE(copy.KeepsPublishedTables());
    for (const MidiAssignments* assignments : {&listed->mAssignments, &copy})
    {
        Quilvane::WrapperLib::MidiAssignmentEntry entry;
        ASSERT_TRUE(assignments->ReadPublished(74, 1, entry));
        EXPECT_EQ(entry.mParamId, 12u);
        EXPECT_EQ(entry.mMinimum, 32);
        EXPECT_EQ(entry.mMaximum, 95);
        EXPECT_EQ(entry.mTakeoverMode, 2);
        EXPECT_FALSE(assignments->ReadPublished(75, 1, entry));
    }

    // Another instance reads the file: the listed entry is copied into its working
    // copy, whose tables the delivery threads read.
    MidiConfigManager reader;
    UseFolders(reader, folders);
    ASSERT_TRUE(reader.LoadAllMIDIConfigs(false));
    reader.SetCurrentMidiConfigName({"Listed", false});
    EXPECT_FALSE(reader.FindConfig({"Listed", false})->mAssignments.KeepsPublishedTables());
    EXPECT_TRUE(reader.GetConfig(0).KeepsPublishedTables());
    Quilvane::WrapperLib::MidiAssignmentEntry heard;
    ASSERT_TRUE(reader.LookupPublished(74, 1, false, heard));
    EXPECT_EQ(heard.mParamId, 12u);
    EXPECT_EQ(heard.mMaximum, 95);

    // An edit of the working copy reaches the list only when committed, and stays heard.
    Learn(reader.GetConfig(0), 13, 20, 0, 0, 127, 1);
    reader.GetConfig(0).mModified = true;
    EXPECT_EQ(reader.FindConfig({"Listed", false})->mAssignments.Find(20, 0), nullptr);
    reader.CommitCurrentConfig(false);
    const MidiConfigEntry* committed = reader.FindConfig({"Listed", false});
    ASSERT_NE(committed, nullptr);
    ASSERT_NE(committed->mAssignments.Find(20, 0), nullptr);
    EXPECT_FALSE(committed->mAssignments.KeepsPublishedTables());
    ASSERT_TRUE(reader.LookupPublished(20, 0, false, heard));
    EXPECT_EQ(heard.mParamId, 13u);

    // RPN and NRPN assignments: a table-free copy answers them, and a working copy
    // assigned from it publishes them.
    MidiAssignments rpns;
    rpns.AssignRpn(7, 100, 2, true);
    rpns.AssignRpn(8, 101, 2, false);
    MidiAssignments kept = rpns;
    kept.DropPublishedTables();
    reader.GetConfig(1) = kept;
    for (const MidiAssignments* assignments : {&kept, &reader.GetConfig(1)})
    {
        std::uint32_t param = 0;
        ASSERT_TRUE(assignments->ReadPublishedRpn(100, 2, true, param));
        EXPECT_EQ(param, 7u);
        ASSERT_TRUE(assignments->ReadPublishedRpn(101, 2, false, param));
        EXPECT_EQ(param, 8u);
        EXPECT_FALSE(assignments->ReadPublishedRpn(100, 2, false, param));
    }
    EXPECT_TRUE(reader.GetConfig(1).KeepsPublishedTables());
}
