// The sample loader: its slots hand paths to the samples manager, the
// checked slot measures the file against "min-duration" and "max-duration"
// with the refusal texts, every result code sets the status and logs its
// text, the names travel by signal and into the short-name parameter, and
// the clearing slots compare paths and folders.

#include "SampleViewsFixture.h"

#include "dialogs/MessagePopup.h"
#include "widgets/samples/SampleLoader.h"

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace sampleloadertest
{
using namespace sampleviewstest;
using Quilvane::JuceQuilvaneLib::MessagePopup;
using Quilvane::JuceQuilvaneLib::SampleLoader;

class SampleLoaderTest : public SampleViewsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("samples.xml")) << mBuilder->GetBuildError();
        for (const char* signal : {"SampleNameLoaded", "SampleNameLoadedNoExt"})
        {
            ui::SignalInfo info;
            ASSERT_TRUE(Checked().GetSignal(signal, info)) << signal;
            mConnections.emplace_back(boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)
                                          ->connect([this](const std::string& name) { mNames.push_back(name); }));
        }
    }
    SampleLoader& Loader() { return BuiltAs<SampleLoader>("Loader"); }
    SampleLoader& Checked() { return BuiltAs<SampleLoader>("Checked"); }
    MessagePopup& Popup() { return BuiltAs<MessagePopup>("MessagePopup"); }
    template <class... Args>
    void Call(SampleLoader& loader, const std::string& slot, Args... args)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(loader.GetSlot(slot, info)) << slot;
        boost::any_cast<ui::SlotFunction<void(Args...)>>(info.mObject)(args...);
    }
    void Choose(SampleLoader& loader, const std::string& slot, const std::string& path)
    {
        Call<const std::string&>(loader, slot, path);
    }

    std::vector<std::string> mNames;
    std::vector<boost::signals2::scoped_connection> mConnections;
};

TEST_F(SampleLoaderTest, TheCheckedSlotRefusesFilesOutsideTheDurations)
{
    SKIP_WITHOUT_TOOL("sox");
    struct Row
    {
        double mSeconds;
        const char* mMessage;
    };
    const std::vector<Row> rows{{1.0, "Sample is shorter than 1.5 seconds "},
                                {1.499, "Sample is shorter than 1.5 seconds "},
                                {1.5, ""},
                                {3.0, ""},
                                {3.002, "Sample is longer than 3 seconds "}};
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i].mSeconds);
        Popup().Hide();
        mManager.mCalls.clear();
        const std::string path = Make("len" + std::to_string(i), 1, 8000, rows[i].mSeconds);
        Choose(Checked(), "FileSelectedChecked", path);
        if (*rows[i].mMessage != '\0')
        {
            EXPECT_TRUE(mManager.mCalls.empty()) << "a refused file is not loaded";
            EXPECT_TRUE(Popup().isVisible());
            EXPECT_EQ(Popup().GetMessageText(), rows[i].mMessage);
        }
        else
        {
            ASSERT_EQ(mManager.mCalls.size(), 1u);
            EXPECT_EQ(mManager.mCalls[0], std::make_pair(202, path));
            EXPECT_TRUE(Checked().GetStatus().empty());
        }
    }
    EXPECT_EQ(SampleLoader::ShorterText(500), "Sample is shorter than 0.5 seconds ");
    EXPECT_EQ(SampleLoader::ShorterText(2000), "Sample is shorter than 2 seconds ");
}

TEST_F(SampleLoaderTest, AnEmptyCheckedPathIsRefusedWithAMessage)
{
    SKIP_WITHOUT_TOOL("sox");
    // A file measured first must not answer for the empty path.
    Choose(Checked(), "FileSelectedChecked", Make("measured", 1, 8000, 2.0));
    mManager.mCalls.clear();
    Choose(Checked(), "FileSelectedChecked", "");
    EXPECT_TRUE(mManager.mCalls.empty());
    EXPECT_EQ(Checked().GetStatus(), "Error");
    EXPECT_TRUE(Popup().isVisible());
    EXPECT_EQ(Popup().GetMessageText(), "An error happened while opening the sample. No file was given.");

    // A file libsndfile cannot open.
    Popup().Hide();
    Choose(Checked(), "FileSelectedChecked", mFolder + "/missing.wav");
    EXPECT_TRUE(mManager.mCalls.empty());
    EXPECT_EQ(Popup().GetMessageText().rfind("An error happened while opening the sample. ", 0), 0u);
}

TEST_F(SampleLoaderTest, EveryResultCodeSetsTheStatusAndLogsItsText)
{
    for (std::int32_t code = 0; code <= 10; ++code)
    {
        SCOPED_TRACE(code);
        mManager.mForcedCode = code;
        mSampleLog.Clear();
        Choose(Loader(), "FileSelected", "/somewhere/Kick.wav");
        const bool fine = code == ISamplesManager::kAccepted || code == ISamplesManager::kEmptyPath;
        EXPECT_EQ(Loader().GetStatus(), fine ? "" : "Error");
        const std::string text = ISamplesManager::ErrorCodeToText(code);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(mSampleLog.LinesWith("[SAMPLE LOADER] Error loading sample: " + text).size(), fine ? 0u : 1u);
    }
}

TEST_F(SampleLoaderTest, NamesTravelBySignalAndIntoTheShortNameParameter)
{
    FakeController* shortName = mParams->Controller(203);
    ASSERT_NE(shortName, nullptr);
    const std::size_t size = shortName->mData.size();
    Choose(Checked(), "FileSelected", "/a/b/Long Kick Name.wav");
    EXPECT_EQ(mNames, (std::vector<std::string>{"Long Kick Name.wav", "Long Kick Name"}));
    EXPECT_EQ(shortName->mData, std::string("Long Kic").substr(0, size)) << "cut to the parameter's length";

    // "FileDeleted" loads an empty path: status empty, empty names.
    mNames.clear();
    Call<>(Checked(), "FileDeleted");
    EXPECT_EQ(mManager.mCalls.back(), std::make_pair(202, std::string()));
    EXPECT_TRUE(Checked().GetStatus().empty());
    EXPECT_EQ(mNames, (std::vector<std::string>{"", ""}));

    struct Row
    {
        const char* mPath;
        const char* mShort;
    };
    for (const Row& row : {Row{"/a/b/Kick.wav", "Kick"}, Row{"/a/b/Folder/", "Folder"},
                           Row{"C:\\x\\Snare.aif", "Snare"}, Row{"Plain", "Plain"}})
        EXPECT_EQ(SampleLoader::ShortName(row.mPath), row.mShort) << row.mPath;
}

TEST_F(SampleLoaderTest, ClearingSlotsCompareThePathOrItsFolder)
{
    Choose(Loader(), "FileSelected", "/lib/drums/kick.wav");
    Choose(Checked(), "FileSelected", "/lib/keys/piano.wav");
    Choose(Loader(), "ClearIfMatchCurrentFolder", "/other");
    EXPECT_EQ(mManager.GetParameterSamplePath(201), "/lib/drums/kick.wav");
    Choose(Loader(), "ClearIfMatchCurrentFolder", "/lib");
    EXPECT_EQ(mManager.GetParameterSamplePath(201), "");
    Choose(Loader(), "ClearIfMatchAny", "/lib/drums/snare.wav");
    EXPECT_EQ(mManager.GetParameterSamplePath(202), "/lib/keys/piano.wav");
    Choose(Loader(), "ClearIfMatchAny", "/lib/keys/piano.wav");
    EXPECT_EQ(mManager.GetParameterSamplePath(202), "");
}

TEST_F(SampleLoaderTest, AStatusReportOfItsParameterSetsTheStatus)
{
    Loader().OnSampleStatusChanged(201, ISamplesManager::kFileNotFound, "/gone.wav");
    EXPECT_EQ(Loader().GetStatus(), "Error");
    Loader().OnSampleStatusChanged(202, ISamplesManager::kAccepted, "/x.wav");
    EXPECT_EQ(Loader().GetStatus(), "Error") << "another parameter's report changes nothing";
    Loader().OnSampleStatusChanged(201, ISamplesManager::kAccepted, "/x.wav");
    EXPECT_TRUE(Loader().GetStatus().empty());
}
} // namespace sampleloadertest
