// The file path formatter: the four texts of a path from its slot or from a
// data parameter, the texts for an empty or missing path, and a path that
// cannot be examined.

#include "ActionsTestSupport.h"

#include "actions/FilePathFormatter.h"

#include "ScratchFolder.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <fstream>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::FilePathFormatter;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FilePathFormatters : public ActionsFixture
{
protected:
    FilePathFormatters()
    {
        MakeParamBuilder();
        AddRecorder("Out");
        mPath = &Builder().AddParameter("Path", 1, {});
        mPath->mHoldsData = true;
        Builder().AddParameter("Plain", 2, {});
        mFolder = testsupport::FreshScratchFolder("file-path-formatter") + "/Samples";
        ::mkdir(mFolder.c_str(), 0755);
        std::ofstream(mFolder + "/archive.tar.gz") << "x";
        std::ofstream(mFolder + "/.profile") << "x";
    }

    /** Builds "F" from its element and connects its four signals to the recorder. */
    std::string BuildOne(const std::string& element)
    {
        return BuildActions(ParseActions("<actions>" + element +
                                         R"x(<connect src="F" signal="FilePath" dest="Out" slot="onString"/>
                <connect src="F" signal="FileNameWithExt" dest="Out" slot="onString"/>
                <connect src="F" signal="FileName" dest="Out" slot="onString"/>
                <connect src="F" signal="ParentFolderName" dest="Out" slot="onString"/></actions>)x"));
    }
    FilePathFormatter& Formatter() { return dynamic_cast<FilePathFormatter&>(*Action("F")); }

    FakeParameter* mPath = nullptr;
    std::string mFolder;
};

TEST_F(FilePathFormatters, TheFourTextsOfAPath)
{
    ASSERT_EQ(BuildOne(R"x(<file-path-formatter title="F" empty-path-file-name="none"
                            empty-path-parent-folder-name="nowhere"/>)x"),
              "");
    Formatter().FormatFilePath(mFolder + "/../Samples/archive.tar.gz");
    EXPECT_THAT(TakeJournal(),
                ElementsAre("Out.onString('" + mFolder + "/archive.tar.gz')", "Out.onString('archive.tar.gz')",
                            "Out.onString('archive.tar')", "Out.onString('Samples')"));
    Formatter().FormatFilePath(mFolder + "/.profile");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('" + mFolder + "/.profile')", "Out.onString('.profile')",
                                           "Out.onString('')", "Out.onString('Samples')"));
    for (const std::string& path : {std::string(), mFolder + "/missing.wav"})
    {
        Formatter().FormatFilePath(path);
        EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('')", "Out.onString('none')", "Out.onString('none')",
                                               "Out.onString('nowhere')"))
            << path;
    }
}

TEST_F(FilePathFormatters, WithoutTheExistenceCheckAMissingFileKeepsItsTexts)
{
    ASSERT_EQ(BuildOne(R"x(<file-path-formatter title="F" check-if-path-exists="false"/>)x"), "");
    Formatter().FormatFilePath(mFolder + "/missing.wav");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('" + mFolder + "/missing.wav')", "Out.onString('missing.wav')",
                                           "Out.onString('missing')", "Out.onString('Samples')"));
}

TEST_F(FilePathFormatters, ABoundFormatterFollowsItsDataParameter)
{
    const std::string path = mFolder + "/archive.tar.gz";
    mPath->mData.assign(path.begin(), path.end());
    ASSERT_EQ(BuildOne(R"x(<file-path-formatter title="F" param="Path"/>)x"), "");
    EXPECT_FALSE(Formatter().HasRegisteredSlot("FormatFilePath"));
    Formatter().OnGUIBuilt();
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('" + path + "')", "Out.onString('archive.tar.gz')",
                                           "Out.onString('archive.tar')", "Out.onString('Samples')"));
    mPath->mData.clear();
    mPath->Set(0.f);
    EXPECT_THAT(TakeJournal(),
                ElementsAre("Out.onString('')", "Out.onString('')", "Out.onString('')", "Out.onString('')"));
}

TEST_F(FilePathFormatters, APathThatCannotBeExaminedIsShownAsMissing)
{
    ASSERT_EQ(BuildOne(R"x(<file-path-formatter title="F" empty-path-file-name="none"/>)x"), "");
    // A name longer than any the file system allows.
    Formatter().FormatFilePath(mFolder + "/" + std::string(300, 'a') + "/inside.wav");
    EXPECT_THAT(TakeJournal(),
                ElementsAre("Out.onString('')", "Out.onString('none')", "Out.onString('none')", "Out.onString('')"));
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("[FilePathFormatter] F: cannot examine ").size(), 1u);
    }
}

TEST_F(FilePathFormatters, ABoundParameterMustHoldData)
{
    EXPECT_THAT(BuildOne(R"x(<file-path-formatter title="F" param="Plain"/>)x"),
                HasSubstr("[FilePathFormatter] Parameter param2 is not a data."));
}
} // namespace
