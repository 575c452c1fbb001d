// The case check of resource paths, on real folders of a scratch folder
// (a case-sensitive file system).

#include "ImagesTestSupport.h"

#include "Utils/CaseChecker.h"

#include "CException.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
using Quilvane::CException;
using Quilvane::JuceQuilvaneLib::CaseChecker;

class CaseCheck : public imagestest::ImagesFixture
{
protected:
    CaseCheck()
    {
        std::filesystem::create_directories(PathOf("Images/Knobs"));
        std::ofstream(PathOf("Images/Knobs/Big.png")) << "x";
        mChecker.SetCaseCheckEnabled(true);
    }

    /** The message of the error CheckPath raises; "" when it passes. */
    std::string ErrorOf(const std::string& path)
    {
        try
        {
            mChecker.CheckPath(path);
        }
        catch (const CException& error)
        {
            return error.what();
        }
        return {};
    }

    CaseChecker mChecker;
};

TEST_F(CaseCheck, PathsAreComparedComponentByComponent)
{
    struct Case
    {
        const char* mPath;
        std::string mError; // "" when the path passes
    };
    const Case cases[] = {
        {"Images/Knobs/Big.png", ""},
        {"Images/./Knobs/../Knobs/Big.png", ""},
        {"Images/Knobs/big.png",
         "Path " + PathOf("Images/Knobs/big.png") + " doesn't have the right case: expected Big.png"},
        {"images/Knobs/Big.png", "Path " + PathOf("images") + " doesn't have the right case: expected Images"},
        {"Images/Dials/Big.png", "Internal error: path doesn't exist: " + PathOf("Images/Dials")},
    };
    for (const Case& c : cases)
    {
        const std::string error = ErrorOf(PathOf(c.mPath));
        if (c.mError.empty())
            EXPECT_EQ(error, "") << c.mPath;
        else
            EXPECT_EQ(error.rfind(c.mError, 0), 0u) << c.mPath << ": " << error;
    }
    // The case error is logged as well.
    EXPECT_EQ(mLog.LinesWith(" doesn't have the right case: expected Big.png").size(), 1u);
}

TEST_F(CaseCheck, ARelativePathIsCheckedAgainstTheWorkingFolder)
{
    const std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(PathOf("Images"));
    const std::string passes = ErrorOf("Knobs/Big.png");
    const std::string fails = ErrorOf("knobs/Big.png");
    std::filesystem::current_path(before);
    EXPECT_EQ(passes, "");
    EXPECT_EQ(fails.rfind("Path " + PathOf("Images/knobs") + " doesn't have the right case: expected Knobs", 0), 0u)
        << fails;
}

TEST_F(CaseCheck, OnlyPathsThatPassedAreRemembered)
{
    const std::string good = PathOf("Images/Knobs/Big.png");
    const std::string late = PathOf("Images/Knobs/Late.png");
    EXPECT_EQ(ErrorOf(good), "");
    EXPECT_NE(ErrorOf(late), "");
    // Renaming the folder: the path that passed is not walked again, the
    // failed one is, and now passes.
    std::filesystem::rename(PathOf("Images/Knobs"), PathOf("Images/knobs"));
    std::filesystem::create_directories(PathOf("Images/Knobs"));
    std::ofstream(late) << "x";
    std::filesystem::remove_all(PathOf("Images/knobs"));
    EXPECT_EQ(ErrorOf(good), "");
    EXPECT_EQ(ErrorOf(late), "");
    // After a Reset every path is walked anew.
    mChecker.Reset();
    EXPECT_NE(ErrorOf(good), "");
}

TEST_F(CaseCheck, NothingIsWalkedWhileTheCheckIsOff)
{
    mChecker.SetCaseCheckEnabled(false);
    EXPECT_EQ(ErrorOf(PathOf("no/such/file")), "");
    EXPECT_FALSE(mChecker.HasCheckedPaths());
    mChecker.SetCaseCheckEnabled(true);
    EXPECT_NE(ErrorOf(PathOf("no/such/file")), "");
}

TEST_F(CaseCheck, TheFirstListedEntryThatMatchesWinsWhenTwoDifferOnlyInCase)
{
    std::filesystem::create_directories(PathOf("Both/Foo"));
    std::filesystem::create_directories(PathOf("Both/foo"));
    std::string firstListed;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("Both")))
    {
        firstListed = entry.path().filename().string();
        break;
    }
    const std::string other = firstListed == "Foo" ? "foo" : "Foo";
    EXPECT_EQ(ErrorOf(PathOf("Both/" + firstListed)), "");
    EXPECT_EQ(
        ErrorOf(PathOf("Both/" + other))
            .rfind("Path " + PathOf("Both/" + other) + " doesn't have the right case: expected " + firstListed, 0),
        0u);
}
} // namespace
