// The shared sample memory: the slots follow their path parameters, files
// are decoded on the worker thread up to "max-duration" and reach the views
// on the message thread as sox made them; refused files keep the previous
// sample and show their text in the message popup (a missing file is only
// logged where the missing-sample popup lists it); the listener protocol,
// the slots taken from the titles and the swappable variant's selection.

#include "SampleViewsFixture.h"

#include "dialogs/MessagePopup.h"

#include "CException.h"

#include <boost/any.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace samplememorytest
{
using namespace sampleviewstest;
using Quilvane::JuceQuilvaneLib::MessagePopup;

class SampleMemoryTest : public SampleViewsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("samples.xml")) << mBuilder->GetBuildError();
        ASSERT_EQ(mBuilder->GetShared().mSampleMemories.size(), 1u);
        mMemory = dynamic_cast<Memory*>(mBuilder->GetShared().mSampleMemories.front());
        ASSERT_NE(mMemory, nullptr);
        ui::SignalInfo info;
        ASSERT_TRUE(mMemory->GetSignal("HasSampleInSlot", info));
        mConnection = boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject)->connect([this](int slot, int has) {
            mHas.emplace_back(slot, has);
        });
        Settle(*mMemory);
        mHas.clear();
    }
    /** Writes the path into the slot's parameter, as the samples manager does. */
    void SetPath(unsigned id, const std::string& path)
    {
        mParams->Controller(id)->SetData(path, true);
        ASSERT_TRUE(Settle(*mMemory));
    }
    MessagePopup& Popup() { return BuiltAs<MessagePopup>("MessagePopup"); }

    Memory* mMemory = nullptr;
    std::vector<std::pair<int, int>> mHas;
    boost::signals2::scoped_connection mConnection;
};

TEST_F(SampleMemoryTest, SlotsAreTheParametersTitledInOrder)
{
    EXPECT_EQ(mMemory->GetSlotCount(), 2u);
    EXPECT_EQ(mMemory->GetSlotParamIds(), (std::vector<unsigned>{201, 202}));
    EXPECT_EQ(mMemory->GetMaxDuration(), 60000u);
    EXPECT_EQ(mMemory->GetSample(2), nullptr);
    EXPECT_FALSE(mMemory->IsSlotEmpty(2));
    EXPECT_TRUE(mMemory->IsSlotEmpty(0));
    EXPECT_EQ(mMemory->GetSamplePath(5), "");

    // 1, an unrelated title, 3 then 2: the slots are 1 and 2.
    rapidxml::xml_document<> document;
    char text[] = "<multi_sample_memory title=\"M\" memory-index=\"4\">"
                  "<multiple_params param=\"Data1\" title=\"sample-path-1\"/>"
                  "<multiple_params param=\"Param1\" title=\"gain\"/>"
                  "<multiple_params param=\"Data3\" title=\"sample-path-3\"/>"
                  "<multiple_params param=\"Data2\" title=\"sample-path-2\"/></multi_sample_memory>";
    document.parse<0>(text);
    const Memory::Declaration declaration = Memory::ReadDeclaration(document.first_node(), mBuilder->GetShared(), "x");
    EXPECT_EQ(declaration.mSlotParamIds, (std::vector<unsigned>{201, 202}));
    EXPECT_EQ(declaration.mParamIds.size(), 4u);
    EXPECT_EQ(declaration.mMemoryIndex, 4);

    char plain[] = "<multi_sample_memory title=\"M\" memory-index=\"4\">"
                   "<multiple_params param=\"Param5\" title=\"sample-path-1\"/></multi_sample_memory>";
    document.parse<0>(plain);
    EXPECT_THROW(Memory::Create(document.first_node(), mBuilder->GetShared()), Quilvane::CException)
        << "a slot parameter must hold data";

    char none[] = "<multi_sample_memory title=\"M\" memory-index=\"4\"/>";
    document.parse<0>(none);
    try
    {
        Memory::Create(document.first_node(), mBuilder->GetShared());
        FAIL() << "a memory without slots is refused";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("multi_sample_memory must declare at least one sample with a "
                            "multiple_params titled sample-path-N."),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(SampleMemoryTest, AStereoFileLoadsWithTheFramesAndRateSoxiReports)
{
    SKIP_WITHOUT_TOOL("sox");
    SKIP_WITHOUT_TOOL("soxi");
    CountingListener view(mMemory, 0);
    const std::string path = Make("stereo", 2, 48000, 2.5);
    SetPath(201, path);
    const Memory::SampleData* sample = mMemory->GetSample(0);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->channels, 2);
    EXPECT_EQ(sample->frames, Soxi("-s", path));
    EXPECT_EQ(static_cast<long>(sample->sampleRate), Soxi("-r", path));
    EXPECT_EQ(sample->left.size(), static_cast<std::size_t>(sample->frames));
    EXPECT_EQ(sample->right.size(), sample->left.size());
    float peak = 0.0f;
    for (const float value : sample->right)
        peak = std::max(peak, std::abs(value));
    EXPECT_GT(peak, 0.5f);
    EXPECT_EQ(mMemory->GetSamplePath(0), path);
    EXPECT_EQ(view.mChanged, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(mHas, (std::vector<std::pair<int, int>>{{0, 1}}));

    // A mono file: one channel, no right vector.
    SetPath(201, Make("mono", 1, 22050, 0.2));
    EXPECT_EQ(mMemory->GetSample(0)->channels, 1);
    EXPECT_EQ(mMemory->GetSample(0)->frames, 4410);
    EXPECT_TRUE(mMemory->GetSample(0)->right.empty());

    // An empty path empties the slot and tells the view.
    SetPath(201, "");
    EXPECT_TRUE(mMemory->IsSlotEmpty(0));
    EXPECT_EQ(view.mChanged.size(), 3u);
    EXPECT_EQ(mHas.back(), std::make_pair(0, 0));
    // Empty again: "HasSampleInSlot" says so, no view is told.
    SetPath(201, "");
    EXPECT_EQ(view.mChanged.size(), 3u);
    EXPECT_EQ(mHas.back(), std::make_pair(0, 0));
    EXPECT_EQ(mHas.size(), 4u);
}

TEST_F(SampleMemoryTest, ALongFileStopsAtTheMaximumDuration)
{
    SKIP_WITHOUT_TOOL("sox");
    SetPath(202, Make("long", 1, 8000, 90.0));
    ASSERT_FALSE(mMemory->IsSlotEmpty(1));
    EXPECT_EQ(mMemory->GetSample(1)->frames, 60 * 8000);
}

TEST_F(SampleMemoryTest, RefusedFilesKeepThePreviousSample)
{
    SKIP_WITHOUT_TOOL("sox");
    CountingListener view(mMemory, -1);
    SetPath(201, Make("kept", 2, 44100, 0.5));
    ASSERT_EQ(mMemory->GetSample(0)->frames, 22050);

    // Four channels: refused without a message.
    const std::string four = Make("four", 4, 44100, 0.2);
    SetPath(201, four);
    EXPECT_EQ(mMemory->GetSample(0)->frames, 22050);
    EXPECT_EQ(mMemory->GetSample(0)->channels, 2);
    EXPECT_FALSE(Popup().isVisible());
    EXPECT_EQ(mMemory->GetSamplePath(0), four) << "the path is kept with the previous sample";

    // Shorter than a millisecond: refused with the message.
    const std::string tiny = Make("tiny", 1, 44100, 0.0005);
    SetPath(201, tiny);
    EXPECT_EQ(mMemory->GetSample(0)->frames, 22050);
    EXPECT_TRUE(Popup().isVisible());
    EXPECT_EQ(Popup().GetMessageText(), tiny + " length is less than 1ms.");
    EXPECT_EQ(Popup().GetKind(), Quilvane::JuceQuilvaneLib::IMessagePopup::kError);

    // A missing file.
    SetPath(201, mFolder + "/missing.wav");
    EXPECT_EQ(Popup().GetMessageText(), "An error occured when trying to load the sample " + mFolder +
                                            "/missing.wav. The file may be missing or is not a valid audio file.");
    EXPECT_EQ(mMemory->GetSample(0)->frames, 22050);
    EXPECT_EQ(view.mChanged, (std::vector<std::int64_t>{0}));
    EXPECT_FALSE(mSampleLog.LinesWith("length is less than 1ms.").empty());
}

TEST_F(SampleMemoryTest, ALaterPathWinsOverADecodingUnderWay)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string first = Make("first", 1, 44100, 3.0);
    const std::string second = Make("second", 1, 44100, 0.1);
    mParams->Controller(201)->SetData(first, true);
    mParams->Controller(201)->SetData(second, true);
    ASSERT_TRUE(Settle(*mMemory));
    EXPECT_EQ(mMemory->GetSample(0)->frames, 4410);
    EXPECT_EQ(mMemory->GetSamplePath(0), second);
    // Emptied while decoding: the result is dropped.
    mParams->Controller(201)->SetData(first, true);
    mParams->Controller(201)->SetData("", true);
    ASSERT_TRUE(Settle(*mMemory));
    EXPECT_TRUE(mMemory->IsSlotEmpty(0));
}

TEST_F(SampleMemoryTest, ListenersHearTheirSlotOnceAndForgetAMemoryDestroyedFirst)
{
    SKIP_WITHOUT_TOOL("sox");
    CountingListener first(mMemory, 0);
    CountingListener all(mMemory, -1);
    CountingListener twice(mMemory, 1);
    mMemory->AddListener(&twice, 1);
    CountingListener outside(mMemory, 7);
    SetPath(201, Make("a", 1, 44100, 0.1));
    SetPath(202, Make("b", 1, 44100, 0.1));
    EXPECT_EQ(first.mChanged, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(all.mChanged, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(twice.mChanged, (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(outside.mChanged.empty());

    // Another slot: the view refreshes at once and hears only that one.
    first.ListenToSlot(1);
    EXPECT_EQ(first.mChanged, (std::vector<std::int64_t>{0, 1}));
    mMemory->RemoveListener(&all, -1);
    SetPath(201, "");
    EXPECT_EQ(first.mChanged.size(), 2u);
    EXPECT_EQ(all.mChanged.size(), 2u);

    // A memory destroyed before its views: each drops its pointer.
    auto lone = std::make_unique<Memory>("Lone", nullptr, std::vector<unsigned>{1, 2}, std::vector<unsigned>{1, 2}, 9,
                                         60000, nullptr);
    auto early = std::make_unique<CountingListener>(lone.get(), -1);
    CountingListener late(lone.get(), 1);
    lone.reset();
    EXPECT_EQ(late.mMemory, nullptr);
    EXPECT_EQ(late.mDeleted, 1);
    EXPECT_EQ(early->mMemory, nullptr);
    EXPECT_EQ(early->mDeleted, 2) << "told once for each slot's set";
    early.reset();
}

TEST_F(SampleMemoryTest, TheSwappableMemoryKeepsOnlyTheSelectedSlot)
{
    SKIP_WITHOUT_TOOL("sox");
    rapidxml::xml_document<> document;
    char text[] = "<swappable_sample_memory title=\"S\" memory-index=\"2\">"
                  "<multiple_params param=\"Data11\" title=\"sample-path-1\"/>"
                  "<multiple_params param=\"Data12\" title=\"sample-path-2\"/>"
                  "<multiple_params param=\"Param7\" title=\"selected-slot\"/></swappable_sample_memory>";
    document.parse<0>(text);
    auto memory = ui::SwappableSampleMemory::Create(document.first_node(), mBuilder->GetShared());
    CountingListener second(memory.get(), 1);
    FakeController* one = mParams->Controller(211);
    FakeController* two = mParams->Controller(212);
    FakeController* selected = mParams->Controller(107);
    ASSERT_TRUE(one != nullptr && two != nullptr && selected != nullptr);
    selected->mSteps = 4;
    one->SetData(Make("s1", 1, 44100, 0.1), true);
    two->SetData(Make("s2", 1, 44100, 0.2), true);
    ASSERT_TRUE(Settle(*memory));
    EXPECT_FALSE(memory->IsSlotEmpty(0));
    EXPECT_TRUE(memory->IsSlotEmpty(1));
    EXPECT_EQ(memory->GetSample(1), nullptr);
    EXPECT_TRUE(second.mChanged.empty());

    selected->Change(0.3f); // index 1
    ASSERT_TRUE(Settle(*memory));
    EXPECT_EQ(memory->GetSelectedSlot(), 1u);
    ASSERT_NE(memory->GetSample(1), nullptr);
    EXPECT_EQ(memory->GetSample(1)->frames, 8820);
    EXPECT_TRUE(memory->IsSlotEmpty(0));
    EXPECT_EQ(second.mChanged, (std::vector<std::int64_t>{1}));
    // Beyond the slots: ignored.
    selected->Change(0.9f);
    EXPECT_EQ(memory->GetSelectedSlot(), 1u);

    char noSelection[] = "<swappable_sample_memory title=\"S\" memory-index=\"2\">"
                         "<multiple_params param=\"Data11\" title=\"sample-path-1\"/></swappable_sample_memory>";
    document.parse<0>(noSelection);
    EXPECT_THROW(ui::SwappableSampleMemory::Create(document.first_node(), mBuilder->GetShared()), Quilvane::CException);
}

// Beside the missing-sample popup, a file that is not there is only logged:
// that popup lists it where it can be located. A file that is there but
// cannot be read still shows its text in the message popup.
TEST_F(SampleMemoryTest, BesideTheMissingSamplePopupOnlyAFileThatIsThereButUnreadableIsShown)
{
    SKIP_WITHOUT_TOOL("sox");
    // A fresh root: a popup finds the first component of its name there.
    mConnection.disconnect();
    mBuilder.reset();
    mRoot = std::make_unique<ui::SmartComponent>("root");
    mRoot->setSize(400, 300);
    Reset();
    ASSERT_TRUE(Build("samples-and-missing-popup.xml")) << mBuilder->GetBuildError();
    mMemory = dynamic_cast<Memory*>(mBuilder->GetShared().mSampleMemories.front());
    ASSERT_NE(mMemory, nullptr);
    const std::string kept = Make("kept", 1, 44100, 0.1);
    const std::string garbage = mFolder + "/garbage.wav";
    std::ofstream(garbage) << std::string(1000, 'x');
    const std::string folder = mFolder + "/Folder.wav";
    std::filesystem::create_directory(folder);
    const std::string dangling = mFolder + "/dangling.wav";
    std::filesystem::create_symlink(mFolder + "/gone.wav", dangling);
    const std::string tiny = Make("tiny", 1, 44100, 0.0005);
    const struct
    {
        std::string mPath;
        bool mShown;
    } cases[] = {
        {mFolder + "/missing.wav", false},
        {mFolder + "/NoFolder/missing.wav", false},
        {dangling, false},
        {folder, false},
        {garbage, true},
        {tiny, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mPath);
        mParams->Controller(201)->SetData(kept, true);
        ASSERT_TRUE(Settle(*mMemory));
        ASSERT_EQ(mMemory->GetSample(0)->frames, 4410);
        Popup().Hide();
        mSampleLog.Clear();
        mParams->Controller(201)->SetData(c.mPath, true);
        ASSERT_TRUE(Settle(*mMemory));
        EXPECT_EQ(Popup().isVisible(), c.mShown);
        if (c.mShown)
        {
            EXPECT_NE(Popup().GetMessageText().find(c.mPath), std::string::npos) << Popup().GetMessageText();
        }
        EXPECT_FALSE(mSampleLog.LinesWith(c.mPath).empty()) << "every refusal is logged";
        EXPECT_EQ(mMemory->GetSample(0)->frames, 4410) << "the previous sample stays";
    }
}

// A state names its samples relative to the samples folder: the editor reads
// them where the samples manager does, not against the process's folder, and
// one not there is missing (listed where it can be located, not shown).
TEST_F(SampleMemoryTest, ARelativePathIsReadWhereTheSamplesManagerFindsIt)
{
    SKIP_WITHOUT_TOOL("sox");
    const std::string file = Make("relative", 1, 44100, 0.25);
    const std::string folder = mFolder;
    mBuilder->GetShared().mSampleFileToRead = [folder](const std::string& path) {
        return std::filesystem::path(path).is_absolute() ? path : folder + "/" + path;
    };
    const std::string name = std::filesystem::path(file).filename().string();
    ASSERT_FALSE(std::filesystem::exists(name)) << "the process's folder holds no such file";
    SetPath(201, name);
    ASSERT_NE(mMemory->GetSample(0), nullptr);
    EXPECT_EQ(mMemory->GetSample(0)->frames, 11025);
    EXPECT_EQ(mMemory->GetSamplePath(0), name) << "the slot keeps the parameter's own text";

    mSampleLog.Clear();
    SetPath(201, "gone.wav");
    EXPECT_FALSE(mSampleLog.LinesWith(mFolder + "/gone.wav").empty()) << "the error names the file looked for";
    EXPECT_EQ(mMemory->GetSample(0)->frames, 11025);
}
} // namespace samplememorytest
