// What the browser panel sets up when the editor opens it and when it goes
// back to the filtered results: the reserved filter-mode parameter, the
// product's picture in the "Info Beauty Shot" place, and the chosen MIDI
// controller's name, link button and focus state, shown at opening and after
// every change, also when the change comes from another thread.

#include "BrowserListFixture.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Utils/QuilvaneImageManager.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/TextBox.h"

#include <filesystem>
#include <thread>

namespace
{
using namespace browserlisttest;

/** The panel with the widgets its MIDI signals drive, and the picture's place when asked. */
std::string ModesPanel(bool withPicture)
{
    return R"(<presetbrowser title="Browser" w="400" h="300">)" + BrowserXml() +
           R"(<textbox title="Midi Name" x="0" y="0" w="100" h="20" editable="false"/>
      <button title="Midi Link" x="100" y="0" w="20" h="20" toggle="true"/>
      <button title="Midi Focus" x="120" y="0" w="20" h="20" toggle="true"/>
      <button title="Liked Sounds Button" x="140" y="0" w="20" h="20" toggle="true" bg-color="FF303030"/>)" +
           std::string(withPicture ? R"(<smartcomponent title="Info Beauty Shot" x="200" y="0" w="60" h="60"/>)" : "") +
           "</presetbrowser>";
}

const char* kModesConnections = R"(<actions>
  <connect signal="ChangeMidiController" src="Browser" slot="SetTextBoxText" dest="Midi Name"/>
  <connect signal="ShowLinkMidiControllerBtn" src="Browser" slot="ChangeToggleState" dest="Midi Link"/>
  <connect signal="ChangeMidiFocusBtnState" src="Browser" slot="ChangeToggleState" dest="Midi Focus"/>
</actions>)";

class PresetBrowserModesTest : public BrowserListTest
{
protected:
    qj::PresetBrowser& Browser() { return *Built<qj::PresetBrowser>("Browser"); }
    std::string MidiName() { return Built<qj::TextBox>("Midi Name")->GetEditor().getText().toStdString(); }
    bool On(const char* button) { return Built<qj::Button>(button)->GetToggleState(); }
    void Slot(const std::string& name)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(Browser().GetSlot(name, info)) << name;
        boost::any_cast<ui::SlotFunction<void()>>(info.mObject)();
    }
    /** Counts the emissions of one of the panel's signals without arguments. */
    int* Count(const std::string& signal)
    {
        auto& count = mCounts[signal];
        ui::SignalInfo info;
        EXPECT_TRUE(Browser().GetSignal(signal, info)) << signal;
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&count] { ++count; });
        return &count;
    }
    std::map<std::string, int> mCounts;
};

TEST_F(PresetBrowserModesTest, OpeningSetsTheFilterModeParameterAndShowsTheProductPicture)
{
    // A GUI without the picture's place opens as well.
    mManager.mFilterModeParameter = 0.0f;
    ASSERT_TRUE(Build(ModesPanel(false), kModesConnections)) << mBuilder->GetBuildError();
    EXPECT_EQ(mManager.mFilterModeParameter, 1.0f);

    // The picture is looked for in the shared content beside the resources (the
    // builder looks for that folder when it starts), in the folder of the image size.
    const std::string name = qj::InstrumentCatalog::GetDisplayName(qj::InstrumentCatalog::kProductIndex, false);
    ASSERT_FALSE(name.empty());
    const std::string size = "100%";
    qj::QuilvaneImageManager::GetInstance()->SetImageSize(size);
    const std::string folder = mFolder + "/../Shared/images/qz8_images/bmp/" + size + "/instruments";
    std::filesystem::create_directories(folder);
    {
        juce::Image picture(juce::Image::ARGB, 4, 4, true);
        picture.clear(picture.getBounds(), juce::Colours::red);
        juce::FileOutputStream out(juce::File(folder + "/" + name + ".png"));
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, out));
    }
    mManager.mFilterModeParameter = 0.0f;
    ASSERT_TRUE(Build(ModesPanel(true), kModesConnections)) << mBuilder->GetBuildError();
    EXPECT_EQ(mManager.mFilterModeParameter, 1.0f);
    auto* shot = Built<ui::SmartComponent>("Info Beauty Shot");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(std::filesystem::path(shot->GetImages().GetImagePath("bg-image")).filename().string(), name + ".png");
    EXPECT_NE(shot->GetImages().GetImagePath("bg-image").find("/instruments/"), std::string::npos)
        << shot->GetImages().GetImagePath("bg-image");
    qj::QuilvaneImageManager::GetInstance()->SetImageSize("");
    std::filesystem::remove_all(mFolder + "/../Shared");
}

TEST_F(PresetBrowserModesTest, BackToTheFilteredResultsSetsTheParameterAndTurnsToTheExplorePage)
{
    ASSERT_TRUE(Build(ModesPanel(false), kModesConnections)) << mBuilder->GetBuildError();
    ShowRoot();
    int* explore = Count("OpenGuiPageExplore");
    int* closed = Count("CloseFilterPanels");
    struct Case
    {
        const char* slot;
        bool liked;
        int explore;
        int closed;
    };
    const Case cases[] = {
        {"SwitchToFilterModePreset", false, 1, 1},
        {"SelectFirstPreset", false, 1, 1},
        {"SwitchToFilterModePreset", true, 0, 1}, // the liked presets stay on screen
        {"ClearAllFilters", false, 0, 0},         // no refresh of the panel
    };
    for (const Case& c : cases)
    {
        Built<qj::Button>("Liked Sounds Button")->SetToggleState(c.liked);
        mManager.mFilterModeParameter = 0.0f;
        *explore = 0;
        *closed = 0;
        Slot(c.slot);
        EXPECT_EQ(mManager.mFilterModeParameter, 1.0f) << c.slot;
        EXPECT_EQ(*explore, c.explore) << c.slot << " liked " << c.liked;
        EXPECT_EQ(*closed, c.closed) << c.slot << " liked " << c.liked;
    }
}

TEST_F(PresetBrowserModesTest, TheMidiControllerStateShowsAtOpeningAndAfterEveryChange)
{
    mBrowser->View().SetControllerName("Keyboard 61 Mk2");
    mBrowser->View().SetMidiLinkButton(true);
    mBrowser->View().SetMidiFocusState(2);
    ASSERT_TRUE(Build(ModesPanel(false), kModesConnections)) << mBuilder->GetBuildError();
    EXPECT_EQ(MidiName(), "Keyboard 61 Mk2");
    EXPECT_TRUE(On("Midi Link"));
    EXPECT_TRUE(On("Midi Focus"));

    mBrowser->View().SetMidiLinkButton(false);
    EXPECT_FALSE(On("Midi Link"));
    mBrowser->View().SetMidiFocusState(0);
    EXPECT_FALSE(On("Midi Focus"));
    mBrowser->View().SetControllerName("Pad Mk1");
    EXPECT_EQ(MidiName(), "Pad Mk1");

    // A name set on another thread reaches the panel through the message loop.
    std::thread other([this] { mBrowser->View().SetControllerName("Keys Z"); });
    other.join();
    EXPECT_TRUE(PumpUntil([this] { return MidiName() == "Keys Z"; }, 2000)) << MidiName();

    // The user's choice goes to the plug-in through the preset manager.
    ui::SignalInfo info;
    ASSERT_TRUE(Browser().GetSlot("SelectMidiController", info));
    boost::any_cast<ui::SlotFunction<void(const std::string&)>>(info.mObject)("Keys A");
    EXPECT_EQ(mManager.mMidiChoices, (std::vector<std::string>{"Keys A"}));
}
} // namespace
