// Preferences of a slot: where the file lies, its exact content, reading
// hand-written files, failures, and saves by several instances at once.

#include "ParamTestSupport.h"

#include "Params/Preferences.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

using Quilvane::WrapperLib::Preferences;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace
{
class PreferencesFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = testsupport::FreshScratchFolder(std::string("prefs-") + info->name());
        // Never the user's own data folder.
        ::setenv("HOME", (mFolder + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (mFolder + "/data").c_str(), 1);
        mData = mFolder + "/data";
        mResources = mData + "/Quilvane/Orvella/resources/";
        mPrefs.SetFolder(mResources);
    }

    /** Writes a preferences file by hand. */
    void WriteFile(const std::string& body)
    {
        std::filesystem::create_directories(std::filesystem::path(mPrefs.GetFilePath()).parent_path());
        WriteFileBytes(mPrefs.GetFilePath(),
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "</rootnode>\n");
    }

    std::string mFolder;
    std::string mData;
    std::string mResources;
    Preferences mPrefs;
};
} // namespace

TEST_F(PreferencesFile, FileLocation)
{
    const struct
    {
        std::string folder;
        std::string file;
    } cases[] = {
        // Inside the user's data folder: "tmp" beside the given folder.
        {mData + "/Quilvane/Orvella/resources/", mData + "/Quilvane/Orvella/tmp/plugin.pref.xml"},
        {mData + "/Quilvane/Orvella/resources", mData + "/Quilvane/Orvella/tmp/plugin.pref.xml"},
        {mData + "/Quilvane/Vornak/resources//", mData + "/Quilvane/Vornak/tmp/plugin.pref.xml"},
        // Elsewhere (an installed bundle, a working copy): mirrored into the user's data folder.
        {"/A/B/resources/", mData + "/Quilvane/B/tmp/plugin.pref.xml"},
        {"/usr/lib/vst3/Orvella.vst3/Contents/Resources/", mData + "/Quilvane/Orvella/tmp/plugin.pref.xml"},
        {"/resources", mData + "/Quilvane/tmp/plugin.pref.xml"},
    };
    for (const auto& c : cases)
    {
        Preferences prefs;
        prefs.SetFolder(c.folder);
        EXPECT_EQ(c.file, prefs.GetFilePath()) << c.folder;
    }
}

TEST_F(PreferencesFile, SavedFileContent)
{
    mPrefs.SetFloat("Volume", 0.5f);
    mPrefs.SetFloat("Tune", -0.25f);
    const char abc[] = {'a', 'b', 'c'};
    mPrefs.SetData("Sample", abc, sizeof(abc));
    mPrefs.SetData("Empty", nullptr, 0);
    mPrefs.SetFloat("Volume", 0.75f); // replaces
    ASSERT_TRUE(mPrefs.Save());

    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rootnode>\n"
                                 "\t<param name=\"Volume\" value=\"0.750000\"/>\n"
                                 "\t<param name=\"Tune\" value=\"-0.250000\"/>\n"
                                 "\t<param name=\"Sample\" data=\"YWJj\"/>\n"
                                 "\t<param name=\"Empty\" data=\"\"/>\n"
                                 "</rootnode>\n\n";
    EXPECT_EQ(expected, ReadFileBytes(mPrefs.GetFilePath()));
    // Nothing else is left in the folder (no temporary file).
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(mPrefs.GetFilePath()).parent_path()))
        ++entries;
    EXPECT_EQ(1u, entries);
}

TEST_F(PreferencesFile, AFileThatAlreadyHoldsTheValuesIsNotRewritten)
{
    const auto fileIdentity = [this] {
        struct stat info
        {
        };
        EXPECT_EQ(0, ::stat(mPrefs.GetFilePath().c_str(), &info));
        return info.st_ino;
    };
    mPrefs.SetFloat("Volume", 0.5f);
    mPrefs.SetData("Sample", "abc", 3);
    ASSERT_TRUE(mPrefs.Save());
    const std::string written = ReadFileBytes(mPrefs.GetFilePath());
    const auto first = fileIdentity();

    // Nothing changed: the same file stays (a rewrite renames a new one over it).
    ASSERT_TRUE(mPrefs.Save());
    EXPECT_EQ(first, fileIdentity());
    EXPECT_EQ(written, ReadFileBytes(mPrefs.GetFilePath()));

    // A changed value, a file edited by hand, a file cut short: written again.
    mPrefs.SetFloat("Volume", 0.25f);
    ASSERT_TRUE(mPrefs.Save());
    const std::string changed = ReadFileBytes(mPrefs.GetFilePath());
    EXPECT_NE(written, changed);
    EXPECT_NE(std::string::npos, changed.find("value=\"0.250000\""));
    for (const std::string& onDisk : {changed + " ", changed.substr(0, changed.size() - 1), std::string()})
    {
        WriteFileBytes(mPrefs.GetFilePath(), onDisk);
        ASSERT_TRUE(mPrefs.Save());
        EXPECT_EQ(changed, ReadFileBytes(mPrefs.GetFilePath()));
    }
}

TEST_F(PreferencesFile, RoundTripThroughASecondInstance)
{
    SKIP_WITHOUT_TOOL("xmllint");
    WriteFile("<gui name=\"Zoom\" value=\"1.5\"/>\n<guiStr name=\"Theme\" value=\"dark &amp; &quot;warm&quot;\"/>\n"
              "<gui name=\"Alpha\" value=\"0.25\"/>\n");
    ASSERT_TRUE(mPrefs.Load());
    mPrefs.SetFloat("Volume", 0.123456f);
    mPrefs.SetFloat("Name <&>\"'", 1.0f);
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    mPrefs.SetData("Blob", bytes.data(), bytes.size());
    ASSERT_TRUE(mPrefs.Save());
    EXPECT_EQ(0, testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(mPrefs.GetFilePath())));

    Preferences second;
    second.SetFolder(mResources);
    ASSERT_TRUE(second.Load());
    ASSERT_EQ(2u, second.GetParamValues().size());
    EXPECT_EQ("Volume", second.GetParamValues()[0].mName);
    EXPECT_EQ(0.123456f, second.GetParamValues()[0].mValue);
    EXPECT_EQ("Name <&>\"'", second.GetParamValues()[1].mName);
    ASSERT_EQ(1u, second.GetDataValues().size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), second.GetDataValues()[0].mBytes);
    float zoom = 0.0f;
    EXPECT_TRUE(second.GetGuiFloat("Zoom", zoom));
    EXPECT_EQ(1.5f, zoom);
    std::string theme;
    EXPECT_TRUE(second.GetValue("Theme", theme));
    EXPECT_EQ("dark & \"warm\"", theme);
    EXPECT_FALSE(second.GetGuiFloat("Missing", zoom));
    EXPECT_FALSE(second.GetValue("Zoom", theme));

    // The user-interface values go back in name order, after the parameters.
    const std::string text = ReadFileBytes(mPrefs.GetFilePath());
    EXPECT_LT(text.find("name=\"Volume\""), text.find("<gui name=\"Alpha\" value=\"0.250000\"/>"));
    EXPECT_LT(text.find("name=\"Alpha\""), text.find("name=\"Zoom\""));
    EXPECT_LT(text.find("name=\"Zoom\""), text.find("<guiStr name=\"Theme\""));
    EXPECT_LT(text.find("<guiStr"), text.find("name=\"Blob\" data="));
}

TEST_F(PreferencesFile, HandWrittenFiles)
{
    WriteFile("<param name=\"A\" value=\"0.1\"/>\n"
              "<param name=\"A\" value=\"0.2\"/>\n"
              "<param name=\"Letters\" value=\"abc\"/>\n"
              "<param name=\"Both\" value=\"0.3\" data=\"YWJj\"/>\n"
              "<gui name=\"G\" value=\"1\"/>\n<gui name=\"G\" value=\"2\"/>\n"
              "<other name=\"X\" value=\"1\"/>\n");
    ASSERT_TRUE(mPrefs.Load());
    const auto& values = mPrefs.GetParamValues();
    ASSERT_EQ(3u, values.size());
    EXPECT_EQ(0.1f, values[0].mValue);
    EXPECT_EQ(0.2f, values[1].mValue);
    EXPECT_EQ(0.0f, values[2].mValue); // no number reads as 0
    ASSERT_EQ(1u, mPrefs.GetDataValues().size());
    EXPECT_EQ("Both", mPrefs.GetDataValues()[0].mName);
    EXPECT_EQ((std::vector<std::uint8_t>{'a', 'b', 'c'}), mPrefs.GetDataValues()[0].mBytes);
    float g = 0.0f;
    ASSERT_TRUE(mPrefs.GetGuiFloat("G", g));
    EXPECT_EQ(2.0f, g); // the last one wins

    // Of two values of one name only the first changes; both are written back.
    mPrefs.SetFloat("A", 0.9f);
    ASSERT_TRUE(mPrefs.Save());
    const std::string text = ReadFileBytes(mPrefs.GetFilePath());
    EXPECT_NE(std::string::npos,
              text.find("<param name=\"A\" value=\"0.900000\"/>\n\t<param name=\"A\" value=\"0.200000\"/>"));
}

TEST_F(PreferencesFile, FaultyFiles)
{
    testsupport::LogLinesCapture capture({"gui", "Preferences "});

    // A faulty element ends the load; the elements before it are kept.
    WriteFile("<param name=\"A\" value=\"0.5\"/>\n<gui name=\"G\"/>\n<param name=\"B\" value=\"0.5\"/>\n");
    EXPECT_FALSE(mPrefs.Load());
    ASSERT_EQ(1u, mPrefs.GetParamValues().size());
    EXPECT_EQ("A", mPrefs.GetParamValues()[0].mName);
    if (capture.Active())
    {
        const auto lines = capture.LinesWith("[XML] Error on parse preferences file " + mPrefs.GetFilePath());
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("Attribute (value) required not defined"));
    }

    WriteFile("<param value=\"0.5\"/>\n");
    EXPECT_FALSE(mPrefs.Load());

    // Bad Base64: logged, and the entry is kept.
    capture.Clear();
    WriteFile("<param name=\"D\" data=\"!!!!\"/>\n<param name=\"E\" value=\"1\"/>\n");
    EXPECT_TRUE(mPrefs.Load());
    ASSERT_EQ(1u, mPrefs.GetDataValues().size());
    EXPECT_EQ("D", mPrefs.GetDataValues()[0].mName);
    EXPECT_EQ(1u, mPrefs.GetParamValues().size());
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith(" Error while reading preference (bad data for data pref D)").size());
    }

    // Not XML, or XML without the root element.
    capture.Clear();
    WriteFileBytes(mPrefs.GetFilePath(), "<rootnode><param");
    EXPECT_FALSE(mPrefs.Load());
    WriteFileBytes(mPrefs.GetFilePath(), "<other/>");
    EXPECT_FALSE(mPrefs.Load());
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith(" Error on opening preferences XML file : " + mPrefs.GetFilePath()).size());
    }

    // A missing file empties what was in memory.
    mPrefs.SetFloat("Kept", 1.0f);
    std::filesystem::remove(mPrefs.GetFilePath());
    capture.Clear();
    EXPECT_FALSE(mPrefs.Load());
    EXPECT_TRUE(mPrefs.GetParamValues().empty());
    if (capture.Active())
    {
        const auto lines = capture.LinesWith(" xml pref file not found : " + mPrefs.GetFilePath());
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("notice"));
        EXPECT_NE(std::string::npos, lines[0].find("[Load]"));
    }
}

TEST_F(PreferencesFile, SaveFailures)
{
    testsupport::LogLinesCapture capture({"gui"});
    // The "tmp" folder is a file: nothing can be written there.
    std::filesystem::create_directories(mData + "/Quilvane/Orvella");
    WriteFileBytes(mData + "/Quilvane/Orvella/tmp", "not a folder");
    mPrefs.SetFloat("A", 1.0f);
    EXPECT_FALSE(mPrefs.Save());
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith(" Failed to save preferences on file " + mPrefs.GetFilePath()).size());
    }

    // A name that is not valid UTF-8 cannot be written; the old file stays.
    std::filesystem::remove(mData + "/Quilvane/Orvella/tmp");
    ASSERT_TRUE(mPrefs.Save());
    const std::string before = ReadFileBytes(mPrefs.GetFilePath());
    mPrefs.SetFloat("bad\xFF", 1.0f);
    EXPECT_FALSE(mPrefs.Save());
    EXPECT_EQ(before, ReadFileBytes(mPrefs.GetFilePath()));
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith("[XML] Error on write preferences file " + mPrefs.GetFilePath()).size());
    }
}

TEST_F(PreferencesFile, ConcurrentSaversNeverTearTheFile)
{
    // Two instances sharing one file save over and over while a third reads it.
    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::atomic<int> failures{0};
    const auto saver = [&](float value, int count) {
        Preferences prefs;
        prefs.SetFolder(mResources);
        for (int i = 0; i < 400; ++i)
            prefs.SetFloat("P" + std::to_string(i), value);
        std::string blob(3000, static_cast<char>('a' + count));
        prefs.SetData("Blob", blob.data(), blob.size());
        for (int i = 0; i < 60; ++i)
            if (!prefs.Save())
                ++failures;
    };
    {
        Preferences first;
        first.SetFolder(mResources);
        first.SetFloat("P0", 0.0f);
        ASSERT_TRUE(first.Save());
    }
    std::thread reader([&] {
        Preferences prefs;
        prefs.SetFolder(mResources);
        while (!stop)
        {
            if (!prefs.Load())
                ++failures;
            else
                ++loads;
        }
    });
    std::thread a(saver, 0.25f, 0);
    std::thread b(saver, 0.75f, 1);
    a.join();
    b.join();
    stop = true;
    reader.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_GT(loads.load(), 0);

    Preferences last;
    last.SetFolder(mResources);
    ASSERT_TRUE(last.Load());
    EXPECT_EQ(400u, last.GetParamValues().size());
}
