// The velocity-curve profiles on disk: a profile written as the user's is
// well formed (xmllint), holds six-decimal points and reads back the same;
// hostile names are refused with nothing written anywhere; only "<name>.vel"
// is listed and read, so a file of another extension cannot shadow it.

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include "widgets/firstgeneration/VelocityProfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace velocityprofiles
{
using Quilvane::JuceQuilvaneLib::VelocityProfiles;
namespace fs = std::filesystem;

class VelocityProfilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mTop = testsupport::FreshScratchFolder("velprofiles");
        fs::create_directories(mTop + "/Factory");
        testsupport::WriteFileBytes(mTop + "/Factory/Soft.vel",
                                    "<?xml version=\"1.0\"?><rootnode><velocity-curve-point x=\"0\" y=\"0.1\"/>"
                                    "<velocity-curve-point x=\" 1junk\" y=\"0.9\"/></rootnode>");
        testsupport::WriteFileBytes(mTop + "/Factory/Soft.txt",
                                    "<rootnode><velocity-curve-point x=\"0.5\" y=\"0.5\"/></rootnode>");
    }
    /** Every file under the scratch folder, user folder included. */
    std::string AllFiles() const
    {
        return testsupport::CommandOutput("cd " + testsupport::ShellQuote(mTop) + " && find . -type f | sort");
    }
    VelocityProfiles Profiles() const { return VelocityProfiles(mTop + "/Factory", mTop + "/data/User"); }

    std::string mTop;
};

TEST_F(VelocityProfilesTest, ASavedProfileIsWellFormedAndReadsBackTheSamePoints)
{
    const VelocityProfiles profiles = Profiles();
    const std::vector<juce::Point<float>> points = {{0.0f, 0.0f}, {0.25f, 0.5f}, {1.0f, 1.0f}};
    ASSERT_TRUE(profiles.Write("My curve", points).ok);
    const std::string path = mTop + "/data/User/My curve.vel";
    const std::string text = testsupport::ReadFileBytes(path);
    EXPECT_NE(text.find("<rootnode>"), std::string::npos) << text;
    EXPECT_NE(text.find("\t<velocity-curve-point x=\"0.250000\" y=\"0.500000\"/>"), std::string::npos) << text;
    std::vector<juce::Point<float>> read;
    ASSERT_TRUE(profiles.Read({"My curve", true}, read).ok);
    EXPECT_EQ(read, points);
    if (testsupport::ToolToCheckWith("xmllint"))
    {
        EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path)), 0);
    }
    // A profile of that name exists now: the caller asks before replacing it.
    EXPECT_TRUE(profiles.UserProfileExists("My curve"));
}

TEST_F(VelocityProfilesTest, HostileNamesAreRefusedAndNothingIsWritten)
{
    const VelocityProfiles profiles = Profiles();
    const std::string before = AllFiles();
    const std::string names[] = {
        "../x", "..", "a/b", "a\\b", "", std::string(65, 'a'), "tab\there", "nl\nx", "../../Factory/Soft"};
    for (const std::string& name : names)
    {
        const VelocityProfiles::Outcome outcome = profiles.Write(name, {{0.0f, 0.0f}, {1.0f, 1.0f}});
        EXPECT_FALSE(outcome.ok) << name;
        EXPECT_FALSE(outcome.reason.empty()) << name;
        EXPECT_FALSE(profiles.Delete(name).ok) << name;
    }
    EXPECT_EQ(AllFiles(), before);
    EXPECT_TRUE(profiles.Write(std::string(64, 'a'), {{0.0f, 0.0f}}).ok);
    EXPECT_TRUE(VelocityProfiles::CheckName("a.b").ok);
}

TEST_F(VelocityProfilesTest, OnlyVelFilesAreListedAndRead)
{
    const VelocityProfiles profiles = Profiles();
    ASSERT_TRUE(profiles.Write("Soft", {{0.0f, 0.0f}, {1.0f, 1.0f}}).ok);
    testsupport::WriteFileBytes(mTop + "/data/User/Soft.txt", "not xml");
    const std::vector<VelocityProfiles::Entry> listed = profiles.List();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Soft");
    EXPECT_FALSE(listed[0].isUser);
    EXPECT_TRUE(listed[1].isUser);
    std::vector<juce::Point<float>> read;
    ASSERT_TRUE(profiles.Read(listed[0], read).ok);
    const std::vector<juce::Point<float>> factory = {{0.0f, 0.1f}, {1.0f, 0.9f}};
    EXPECT_EQ(read, factory);
    // Without the factory folder nothing is listed, the user's included.
    fs::remove_all(mTop + "/Factory");
    EXPECT_TRUE(profiles.List().empty());
}

TEST_F(VelocityProfilesTest, DeletingRemovesTheUsersFileAndSaysWhyWhenItCannot)
{
    const VelocityProfiles profiles = Profiles();
    ASSERT_TRUE(profiles.Write("Gone", {{0.0f, 0.0f}}).ok);
    EXPECT_TRUE(profiles.Delete("Gone").ok);
    EXPECT_FALSE(fs::exists(mTop + "/data/User/Gone.vel"));
    const VelocityProfiles::Outcome again = profiles.Delete("Gone");
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.reason.find("Gone.vel"), std::string::npos) << again.reason;
}
} // namespace velocityprofiles

namespace velocityprofiles
{
TEST_F(VelocityProfilesTest, AnInstalledBundleKeepsTheFactorySetAndTheUsersProfilesGoToTheDataFolder)
{
    const std::string data = mTop + "/xdg";
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string bundle = mTop + "/plugins/Orvella.vst3";
    const VelocityProfiles profiles = VelocityProfiles::ForResources(bundle + "/Contents/Resources/");
    EXPECT_EQ(profiles.GetFactoryFolder(), bundle + "/Contents/Resources/vel_profiles/Factory");
    EXPECT_EQ(profiles.GetUserFolder(), data + "/Quilvane/Orvella/vel_profiles/User");
    if (before != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
} // namespace velocityprofiles
