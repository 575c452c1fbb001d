// The MIDI toolbar's configuration menu: which actions a factory, an unsaved
// user and a saved user configuration allow, the factory section limited to
// the controller's layout with its "(default)" mark, the tick in the
// current configuration's own section, and the name label's "*".

#include "FakeMidiConfigAccess.h"

#include "Midi/MidiConfigMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace configmenutest
{
namespace lib = Quilvane::JuceQuilvaneLib;
using Entry = lib::MidiConfigMenuEntry;
using fakemidiconfigaccess::FakeMidiConfigAccess;

const Entry* FindEntry(const std::vector<Entry>& menu, int id)
{
    for (const Entry& entry : menu)
        if (entry.mId == id)
            return &entry;
    return nullptr;
}

std::vector<std::string> ConfigItems(const std::vector<Entry>& menu)
{
    std::vector<std::string> texts;
    for (const Entry& entry : menu)
        if (entry.mKind == Entry::kHeader || (entry.mKind == Entry::kItem && entry.mId >= Entry::kFirstConfig))
            texts.push_back((entry.mKind == Entry::kHeader ? "# " : "") + entry.mText + (entry.mTicked ? " [x]" : ""));
    return texts;
}

TEST(ConfigMenuTest, ActionsFollowTheKindOfTheCurrentConfiguration)
{
    struct Case
    {
        const char* what;
        bool factory;
        bool saved;
        bool modified;
        bool save, remove, setDefault;
    };
    const Case cases[] = {
        {"factory", true, false, true, false, false, false},
        {"unsaved user", false, false, true, false, false, false},
        {"saved user", false, true, false, false, true, true},
        {"modified saved user", false, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        FakeMidiConfigAccess access;
        access.mCurrentName = "Mine";
        access.mCurrentFactory = c.factory;
        access.mModified = c.modified;
        if (c.saved)
            access.mUserNames = {"Mine"};
        const auto menu = lib::BuildMidiConfigMenu(access);
        EXPECT_TRUE(FindEntry(menu, Entry::kSaveAs)->mEnabled) << c.what;
        EXPECT_EQ(FindEntry(menu, Entry::kSaveAs)->mText, "Save Current Config As... ");
        EXPECT_EQ(FindEntry(menu, Entry::kSave)->mEnabled, c.save) << c.what;
        EXPECT_EQ(FindEntry(menu, Entry::kDelete)->mEnabled, c.remove) << c.what;
        EXPECT_EQ(FindEntry(menu, Entry::kSetDefault)->mEnabled, c.setDefault) << c.what;
        EXPECT_FALSE(FindEntry(menu, Entry::kResetDefault)->mEnabled) << c.what;
        EXPECT_TRUE(FindEntry(menu, Entry::kImport)->mEnabled) << c.what;
    }
}

TEST(ConfigMenuTest, FactorySectionKeepsTheLayoutAndMarksTheDefault)
{
    FakeMidiConfigAccess access;
    access.mFactoryNames = {"Empty", "Generic", "Pocora 3", "Talvex"};
    access.mUserNames = {"Generic", "Live"};
    access.mLayoutName = "Talvex";
    access.mCurrentName = "Generic";
    access.mCurrentFactory = false;
    EXPECT_EQ(ConfigItems(lib::BuildMidiConfigMenu(access)),
              (std::vector<std::string>{"# MIDI Controller Configs", "# Factory", "Empty", "Generic",
                                        "Talvex (default)", "# User", "Generic [x]", "Live"}));

    access.SetDefaultUserConfigName("Live");
    const auto menu = lib::BuildMidiConfigMenu(access);
    EXPECT_EQ(ConfigItems(menu), (std::vector<std::string>{"# MIDI Controller Configs", "# Factory", "Empty", "Generic",
                                                           "Talvex", "# User", "Generic [x]", "Live (default)"}));
    EXPECT_TRUE(FindEntry(menu, Entry::kResetDefault)->mEnabled);
    // Every configuration item names what it selects.
    for (const Entry& entry : menu)
    {
        if (entry.mId >= Entry::kFirstConfig)
        {
            EXPECT_EQ(entry.mText.rfind(entry.mConfigName, 0), 0u) << entry.mText;
        }
    }
}

TEST(ConfigMenuTest, EmptyListsShowNoSectionHeader)
{
    FakeMidiConfigAccess access;
    access.mFactoryNames.clear();
    const auto menu = lib::BuildMidiConfigMenu(access);
    EXPECT_EQ(ConfigItems(menu), std::vector<std::string>{"# MIDI Controller Configs"});
    EXPECT_FALSE(FindEntry(menu, Entry::kExport)->mEnabled);
}

TEST(ConfigMenuTest, LabelMarksUnsavedChanges)
{
    FakeMidiConfigAccess access;
    access.mCurrentName = "Live";
    access.mModified = true;
    EXPECT_EQ(lib::MidiConfigLabelText(access), "Live*");
    access.SaveCurrentConfig();
    EXPECT_EQ(lib::MidiConfigLabelText(access), "Live");
}
} // namespace configmenutest
