// The dispersion panel: one slider per voice shows the block of the target
// the selection chooses, a slider's change writes that target's whole block
// and loading writes nothing back; the buttons reset, export ("Name : v1,
// v2" with six decimals) and import; an import that finds a value that is
// not a number in range, or more values than voices, applies nothing; a
// declaration that does not fit fails the build with the panel's message.

#include "SampleViewsFixture.h"

#include "Utils/FileChoosers.h"
#include "widgets/buttons/Button.h"
#include "widgets/controls/Led.h"
#include "widgets/samples/DispersionPanel.h"
#include "widgets/text/Combobox.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace sampleviewstest;
using Quilvane::JuceQuilvaneLib::DispersionPanel;
using Quilvane::JuceQuilvaneLib::Led;
namespace FileChoosers = Quilvane::JuceQuilvaneLib::FileChoosers;

constexpr unsigned kSelection = kFirstNumbered + 40;
constexpr unsigned kCutoff = kFirstData + 10;
constexpr unsigned kResonance = kFirstData + 11;
constexpr unsigned kDrive = kFirstData + 12;

std::string Bytes(const std::vector<float>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

std::vector<float> Floats(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / sizeof(float));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

class DispersionPanelTest : public SampleViewsFixture
{
protected:
    void SetUp() override
    {
        mParams->mValueNames[kSelection] = {"Cutoff", "Resonance", "Drive"};
        mParams->mValueNames[kFirstNumbered + 45] = {"Pitch"};
        ASSERT_TRUE(Build("dispersion.xml")) << mBuilder->GetBuildError();
        mPanel = &BuiltAs<DispersionPanel>("Spread");
        // Three targets with four voices each.
        Data(kCutoff).SetData(Bytes({0.25f, -1.0f, 0.1f, 0.0f}), false);
        Data(kResonance).SetData(Bytes({0.5f, 0.5f, -0.5f, 1.0f}), false);
        Data(kDrive).SetData(Bytes({0.123457f, 0.0f, 0.0f, 0.0f}), false);
        Data(kSelection).Change(0.0f);
        mCalls.clear();
    }
    void TearDown() override { FileChoosers::AnswerNextWith({}); }

    FakeController& Data(unsigned id)
    {
        FakeController* controller = mParams->Controller(id);
        EXPECT_NE(controller, nullptr) << id;
        return *controller;
    }
    std::vector<float> Block(unsigned id) { return Floats(Data(id).mData); }
    std::vector<float> Shown() const
    {
        std::vector<float> values;
        for (std::size_t v = 0; v < mPanel->GetVoiceCount(); ++v)
            values.push_back(mPanel->GetSlider(v)->GetValue());
        return values;
    }
    std::size_t DataWrites() const
    {
        std::size_t writes = 0;
        for (const Call& call : mCalls)
            writes += call.mWhat == "data" ? 1 : 0;
        return writes;
    }
    /** A real click in the middle of the button, in a window of its own. */
    void Click(juce::ComponentPeer& peer, juce::Component& button)
    {
        const juce::Point<float> centre = mRoot->getLocalArea(&button, button.getLocalBounds()).getCentre().toFloat();
        mTime += 1000;
        Pointer(peer, centre, true);
        Pointer(peer, centre, false);
    }

    DispersionPanel* mPanel = nullptr;
};

TEST_F(DispersionPanelTest, ItBuildsOneSliderAndOneLedPerVoiceAndTheControlsWhereTheyBelong)
{
    ASSERT_EQ(mPanel->GetVoiceCount(), 4u);
    EXPECT_EQ(mPanel->GetTargetCount(), 3);
    for (std::size_t v = 0; v < 4; ++v)
    {
        const int x = 320 + 90 * static_cast<int>(v);
        EXPECT_EQ(mPanel->GetSlider(v)->getBounds(), juce::Rectangle<int>(x, 0, 70, 100)) << v;
        EXPECT_EQ(mPanel->GetSlider(v)->GetName(), "Dispersion_Voice_" + std::to_string(v));
        ASSERT_NE(mPanel->GetLed(v), nullptr) << v;
        EXPECT_EQ(mPanel->GetLed(v)->getBounds(), juce::Rectangle<int>(x, 120, 70, 70)) << v;
        EXPECT_EQ(mPanel->GetLed(v)->GetParamIdFromIdx(0), kFirstNumbered + 41 + v) << v;
    }
    EXPECT_EQ(mPanel->GetExportButton()->getBounds(), juce::Rectangle<int>(100, 120, 100, 70));
    EXPECT_EQ(mPanel->GetImportButton()->GetText(), "IMP");
    EXPECT_EQ(mPanel->GetSelectionCombobox()->GetName(), "Spread_ParameterSelection");

    auto& plain = BuiltAs<DispersionPanel>("NoLeds");
    EXPECT_EQ(plain.GetVoiceCount(), 2u);
    EXPECT_EQ(plain.GetLed(0), nullptr);
}

TEST_F(DispersionPanelTest, ASliderWritesTheShownTargetsWholeBlockAndLoadingWritesNothingBack)
{
    EXPECT_EQ(Shown(), (std::vector<float>{0.25f, -1.0f, 0.1f, 0.0f}));
    mPanel->GetSlider(2)->SetValue(0.5f);
    EXPECT_EQ(Block(kCutoff), (std::vector<float>{0.25f, -1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(Block(kResonance), (std::vector<float>{0.5f, 0.5f, -0.5f, 1.0f}));
    EXPECT_EQ(DataWrites(), 1u);

    // Another target chosen: the sliders show its block, and nothing is written.
    mCalls.clear();
    Data(kSelection).Change(0.5f);
    EXPECT_EQ(Shown(), (std::vector<float>{0.5f, 0.5f, -0.5f, 1.0f}));
    EXPECT_EQ(DataWrites(), 0u);
    EXPECT_EQ(mPanel->GetSlider(3)->GetText(), "1.000000");

    // A double click puts one voice back to 0, in the shown target.
    mPanel->GetSlider(0)->mouseDoubleClick(
        juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                         mPanel->GetSlider(0), mPanel->GetSlider(0), juce::Time(), {}, juce::Time(), 2, false));
    EXPECT_EQ(Block(kResonance), (std::vector<float>{0.0f, 0.5f, -0.5f, 1.0f}));
}

TEST_F(DispersionPanelTest, TheResetButtonPutsEveryVoiceOfTheShownTargetToZero)
{
    juce::ComponentPeer& peer = ShowInWindow();
    Click(peer, *mPanel->GetResetButton());
    EXPECT_EQ(Block(kCutoff), (std::vector<float>(4, 0.0f)));
    EXPECT_EQ(Block(kResonance), (std::vector<float>{0.5f, 0.5f, -0.5f, 1.0f}));
    mRoot->removeFromDesktop();
}

TEST_F(DispersionPanelTest, ExportWritesOneLinePerTargetWithSixDecimalsAndImportingItBackChangesNothing)
{
    // A value with more than six decimals comes back exactly as it was.
    Data(kCutoff).SetData(Bytes({0.25f, -1.0f, 0.1f, 1.0f / 3.0f}), false);
    const std::string file = mFolder + "/spread.txt";
    juce::ComponentPeer& peer = ShowInWindow();
    FileChoosers::AnswerNextWith({{file}});
    Click(peer, *mPanel->GetExportButton());
    EXPECT_EQ(ReadText(file), "Cutoff : 0.250000, -1.000000, 0.100000, 0.333333\n"
                              "Resonance : 0.500000, 0.500000, -0.500000, 1.000000\n"
                              "Drive : 0.123457, 0.000000, 0.000000, 0.000000\n");

    const std::string cutoff = Data(kCutoff).mData;
    const std::string resonance = Data(kResonance).mData;
    const std::string drive = Data(kDrive).mData;
    mCalls.clear();
    FileChoosers::AnswerNextWith({{file}});
    Click(peer, *mPanel->GetImportButton());
    EXPECT_EQ(FileChoosers::AnswersLeft(), 0u);
    EXPECT_EQ(Data(kCutoff).mData, cutoff);
    EXPECT_EQ(Data(kResonance).mData, resonance);
    EXPECT_EQ(Data(kDrive).mData, drive);
    EXPECT_EQ(DataWrites(), 0u);

    // A changed file is applied; a cancelled chooser does nothing.
    WriteText(file, "Unknown : 0.5\nDrive : -0.25, 0.75\n");
    FileChoosers::AnswerNextWith({{file}, {}});
    Click(peer, *mPanel->GetImportButton());
    EXPECT_EQ(Block(kDrive), (std::vector<float>{-0.25f, 0.75f}));
    EXPECT_EQ(Data(kCutoff).mData, cutoff);
    Click(peer, *mPanel->GetImportButton());
    EXPECT_EQ(DataWrites(), 1u);
    mRoot->removeFromDesktop();
}

TEST_F(DispersionPanelTest, AnImportWithAValueThatIsNotANumberInRangeOrWithTooManyValuesAppliesNothing)
{
    const struct
    {
        const char* mLine;
        const char* mWhy;
    } cases[] = {
        {"Resonance : 0.5, abc", "\"abc\" is not a number"},
        {"Resonance : 0.5x", "\"0.5x\" is not a number"},
        {"Resonance : 0.1, , 0.2", "\"\" is not a number"},
        {"Resonance", "\"\" is not a number"},
        {"Resonance : 2.0", "\"2.0\" is not a number between -1 and 1"},
        {"Resonance : nan", "\"nan\" is not a number"},
        {"Resonance : 0, 0, 0, 0, 0", "5 values for 4 voices"},
    };
    int number = 0;
    for (const auto& c : cases)
    {
        // A file of its own per case: the log names it.
        const std::string file = mFolder + "/broken-" + std::to_string(++number) + ".txt";
        WriteText(file, std::string("Cutoff : 1, 1, 1, 1\n") + c.mLine + "\nDrive : 0.5\n");
        mCalls.clear();
        EXPECT_FALSE(mPanel->ImportFrom(file)) << c.mLine;
        EXPECT_EQ(DataWrites(), 0u) << c.mLine;
        EXPECT_EQ(Block(kCutoff), (std::vector<float>{0.25f, -1.0f, 0.1f, 0.0f})) << c.mLine;
        if (mSampleLog.Active())
        {
            EXPECT_EQ(mSampleLog.LinesWith(file + ":2: " + c.mWhy).size(), 1u) << c.mLine;
        }
    }
}

TEST_F(DispersionPanelTest, ADeclarationThatDoesNotFitFailsTheBuildWithThePanelsMessage)
{
    const std::string fits =
        "<multiple_params param=\"Param50\" title=\"Dispersion_ParameterSelection\"/>"
        "<multiple_params param=\"Data20\" title=\"A\"/><multiple_params param=\"Data21\" title=\"B\"/>";
    const std::string mustBeDiscrete = "must define a discrete parameter named Dispersion_ParameterSelection";
    const std::string mustCount = "must define as many parameter as the number of discrete value";
    const struct
    {
        std::string mAttributes;
        std::string mParams;
        std::string mError;
    } cases[] = {
        {"nb-voices=\"2\"", fits + "<multiple_params param=\"Param51\" title=\"L\"/>", mustCount},
        {"nb-voices=\"2\"", "<multiple_params param=\"Param52\" title=\"Dispersion_ParameterSelection\"/>", mustCount},
        {"nb-voices=\"2\"", "<multiple_params param=\"Data20\" title=\"A\"/>", mustBeDiscrete},
        {"nb-voices=\"2\"", "<multiple_params param=\"Param53\" title=\"Dispersion_ParameterSelection\"/>",
         mustBeDiscrete},
        {"", fits, "Attribute (nb-voices) required not defined"},
        {"nb-voices=\"-1\"", fits, "nb-voices must not be negative"},
    };
    const auto build = [this](const std::string& attributes, const std::string& params) {
        Reset();
        mParams->mValueNames[kFirstNumbered + 50] = {"A", "B"};
        mParams->mValueNames[kFirstNumbered + 52] = {"A", "B"};
        const std::string file = mFolder + "/declaration.xml";
        WriteText(file, "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode><components w=\"400\" h=\"300\">"
                        "<dispersion_panel title=\"P\" x=\"0\" y=\"0\" w=\"400\" h=\"200\" " +
                            attributes + ">" + params + "</dispersion_panel></components></rootnode>");
        return mBuilder->BuildUI(file, "", "", true, nullptr);
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(build(c.mAttributes, c.mParams)) << c.mParams;
        EXPECT_NE(mBuilder->GetBuildError().find(c.mError), std::string::npos)
            << c.mParams << ": " << mBuilder->GetBuildError();
    }
    // The same list with both voices' LEDs fits.
    EXPECT_TRUE(build("nb-voices=\"2\"", fits + "<multiple_params param=\"Param51\" title=\"L\"/>"
                                                "<multiple_params param=\"Param54\" title=\"M\"/>"))
        << mBuilder->GetBuildError();
}
} // namespace
