// The sound-designer window on a virtual X server over a real pack: its pages
// by mode, the colours of its views read from their pixels, a validation
// started from the toolbar and reported by the status bar's timer, a repair
// and a double-click from the result lines, and closing it while a job runs.

// The window-manager atoms go in before the toolkit connects to the server.
#include <initializer_list>

#include "BareXServer.h"

#include "SoundDesignTestSupport.h"

#include "sounddesign/SoundDesignerWindow.h"
#include "sounddesign/TabPresetValidator.h"
#include "sounddesign/TabUtils.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "stlutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace sounddesigntest;

namespace
{
class SoundDesignerWindowTest : public PackFixture
{
protected:
    void TearDown() override
    {
        window.reset();
        PackFixture::TearDown();
    }

    /** The window on the test's manager, built and shown at 640 x 800. */
    void OpenWindow()
    {
        browser = std::make_unique<PresetBrowserController>(Database(), &manager, std::vector<std::string>{"Orvella"});
        manager.mBrowser = browser.get();
        browser->Initialize(true, false, false);
        window = std::make_unique<sdm::SoundDesignerWindow>(manager, true, 1280.0f, 800.0f);
        window->BuildComponents();
        window->setBounds(0, 0, 640, 800);
        window->setVisible(true);
        PumpUntil([] { return false; }, 50);
    }

    sdm::TabPresetValidator& Validation() const
    {
        return *dynamic_cast<sdm::TabPresetValidator*>(window->GetTabs()->getTabContentComponent(0));
    }

    static juce::Colour PixelOf(juce::Component& component, int x, int y)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f).getPixelAt(x, y);
    }

    /** The picture of the window's content, kept beside the fixture for a look. */
    void SavePicture(const std::string& name) const
    {
        juce::Component& content = *window->getContentComponent();
        const juce::Image shot = content.createComponentSnapshot(content.getLocalBounds(), false, 1.0f);
        juce::FileOutputStream png(juce::File((folder / name).string()));
        EXPECT_TRUE(png.openedOk() && juce::PNGImageFormat().writeImageToStream(shot, png)) << name;
    }

    /** The status bar's timer has reported the end of the job. */
    bool WaitForIdle()
    {
        sdm::SoundDesignerModeController* c = window->GetController();
        return PumpUntil([c] { return c->GetJobState() == sdm::JobState::Idle; }, 60000);
    }

    std::unique_ptr<sdm::SoundDesignerWindow> window;
};
} // namespace

TEST_F(SoundDesignerWindowTest, TheWindowHoldsItsViewsInTheirColoursAndItsPages)
{
    Write("Deep One");
    OpenWindow();
    EXPECT_EQ(window->getName(), "Sound Design Manager");
    EXPECT_EQ(window->GetTabs()->getTabNames(), juce::StringArray({"Validation", "Utilities", "Export"}));
    // Content 800 high less the title bar: the toolbar 1/32, the status bar 1/24 of it.
    const int height = window->getContentComponent()->getHeight();
    EXPECT_EQ(window->GetToolbar()->getHeight(), height / 32);
    EXPECT_EQ(window->GetInfoBar()->getHeight(), height / 24);
    EXPECT_EQ(window->GetInfoBar()->getBottom(), height);

    // A page just built shows its background and the export button only.
    sdm::TabPresetValidator& page = Validation();
    EXPECT_FALSE(page.GetErrorsFrame().isVisible());
    EXPECT_FALSE(page.GetWarningsFrame().isVisible());
    EXPECT_EQ(PixelOf(page, 20, 20), juce::Colour(0xff27272d));

    // A bar just built: its text on black, no cancel button.
    sdm::BottomInfoBar& bar = *window->GetInfoBar();
    EXPECT_EQ(bar.GetLabel().getText(), "Please select a Pack and press Validate");
    EXPECT_FALSE(bar.GetCancelButton().isVisible());
    EXPECT_EQ(PixelOf(bar, 2, 2), juce::Colour(0xff000000));
    // An error flashes red, then fades back to black.
    window->GetController()->SetStatus("Broken", sdm::StatusKind::Error);
    // The bar takes the status on its next tick, at the start of its fade.
    ASSERT_TRUE(PumpUntil([&bar] { return bar.GetLabel().getText() == "Broken"; }, 5000));
    const juce::Colour flash = PixelOf(bar, 2, 2);
    EXPECT_GT(flash.getRed(), 150);
    EXPECT_LT(flash.getGreen(), 10);
    EXPECT_LT(flash.getBlue(), 10);
    ASSERT_TRUE(PumpUntil([&bar] { return bar.GetFadeLevel() >= 1.0f; }, 10000));
    EXPECT_EQ(PixelOf(bar, 2, 2), juce::Colour(0xff000000));
    // While a job runs: the progress in the accent colour over three quarters of the width.
    window->GetController()->SetProgress(0.5);
    window->GetController()->SetJobState(sdm::JobState::Running);
    const int quarter = static_cast<int>(std::lround(0.75 * bar.getWidth() * 0.5));
    EXPECT_EQ(PixelOf(bar, quarter - 2, 2), juce::Colour(0xff03bcfa));
    EXPECT_EQ(PixelOf(bar, quarter + 2, 2), juce::Colour(0xff000000));
    window->GetController()->SetJobState(sdm::JobState::Idle);

    // The validate button: green, white text.
    juce::TextButton& validate = window->GetToolbar()->GetValidateButton();
    const juce::Colour green = PixelOf(validate, 3, 3);
    EXPECT_GT(green.getGreen(), 100);
    EXPECT_LT(green.getRed(), 40);
    EXPECT_EQ(validate.getButtonText(), "Validate/Refresh");
}

TEST_F(SoundDesignerWindowTest, TheBankBoxListsThePacksByteOrderedThenTheResultListEntries)
{
    Write("Deep One", kGoodComment, GoodTraits(), "alpha Pack");
    Write("Deep One");
    Write("Deep One", kGoodComment, GoodTraits(), "Zeta");
    OpenWindow();
    sdm::ComboBoxSoundDesigner& box = window->GetToolbar()->GetBankBox();
    box.Refill();
    ASSERT_EQ(box.getNumItems(), 5);
    const std::vector<std::pair<int, std::string>> expected{
        {1, "Glass Pack"}, {2, "Zeta"}, {3, "alpha Pack"}, {4, "Full Result List"}, {5, "From Selection"}};
    for (int index = 0; index < box.getNumItems(); ++index)
    {
        EXPECT_EQ(box.getItemId(index), expected[static_cast<std::size_t>(index)].first);
        EXPECT_EQ(box.getItemText(index).toStdString(), expected[static_cast<std::size_t>(index)].second);
    }
    EXPECT_EQ(box.getTextWhenNothingSelected(), "Select Bank");
    // Without a browser controller the list stays empty and the press is reported, not thrown.
    manager.mBrowser = nullptr;
    EXPECT_THROW(box.Refill(), std::runtime_error);
    EXPECT_EQ(box.getNumItems(), 0);
}

TEST_F(SoundDesignerWindowTest, InValidatorModeTheWindowStillOffersOnlyValidation)
{
    manager.mSoundDesignMode = false;
    manager.mSoundDesignFilePresent = false;
    manager.mValidatorMode = true;
    OpenWindow();
    EXPECT_EQ(window->GetTabs()->getTabNames(), juce::StringArray("Validation"));
}

TEST_F(SoundDesignerWindowTest, AValidationFromTheToolbarFillsTheGroupsAndALineRepairsItsPreset)
{
    Write("Pad_One");
    Write("Deep One", "Warm bass.");
    OpenWindow();
    window->GetToolbar()->ApplyBankChoice(kPack);
    ASSERT_TRUE(WaitForIdle());
    sdm::TabPresetValidator& page = Validation();
    ASSERT_EQ(page.GetErrorsContainer().GetGroups().size(), 1u);
    ASSERT_EQ(page.GetWarningsContainer().GetGroups().size(), 1u);
    SavePicture("validation.png");
    sdm::GroupPresetToValidate& errors = *page.GetErrorsContainer().GetGroups().front();
    EXPECT_EQ(errors.GetTitle().getText(), "[Preset] name should not contain _ (1) ");
    EXPECT_TRUE(errors.GetFixAllButton().isVisible());
    EXPECT_TRUE(page.GetErrorsFrame().isVisible());
    EXPECT_TRUE(page.GetWarningsFrame().isVisible());
    // Less than half the display wide: errors above, warnings below.
    EXPECT_EQ(page.GetErrorsFrame().getBounds(),
              juce::Rectangle<int>(0, 0, page.getWidth(), page.getHeight() / 2 - 20));
    // The fold toggle is a white triangle pointing down.
    EXPECT_EQ(PixelOf(errors.GetToggle(), 6, 2), juce::Colour(0xffffffff));
    EXPECT_EQ(PixelOf(errors.GetToggle(), 1, 10).getAlpha(), 0);
    // Shown without fix buttons for kinds above 16.
    sdm::GroupPresetToValidate& warnings = *page.GetWarningsContainer().GetGroups().front();
    EXPECT_FALSE(warnings.GetFixAllButton().isVisible());

    // A double-click on the line's text loads that preset.
    auto* line = dynamic_cast<sdm::LinePresetToValidate*>(errors.GetList().getComponentForRowNumber(0));
    ASSERT_NE(line, nullptr);
    sdm::CustomLabelListener& label = line->GetLabel();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent doubleClick(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 0.0f, 0.0f,
                                       0.0f, 0.0f, 0.0f, &label, &label, now, {5.0f, 5.0f}, now, 2, false);
    label.mouseDown(doubleClick);
    EXPECT_TRUE(errors.GetList().isRowSelected(0));
    PumpUntil([this] { return manager.GetCurrentPresetIdentity().id.name == "Pad_One"; }, 5000);
    EXPECT_EQ(manager.GetCurrentPresetIdentity().id.name, "Pad_One");

    // "Fix" saves the repaired preset; the groups are built again without it.
    line->buttonClicked(&line->GetFixButton());
    EXPECT_EQ(window->GetController()->GetStatus().first, "Fixed Pad One");
    EXPECT_TRUE(fs::exists(PackFolder() / "Pad One"));
    EXPECT_FALSE(fs::exists(PackFolder() / "Pad_One"));
    EXPECT_TRUE(page.GetErrorsContainer().GetGroups().empty());
}

TEST_F(SoundDesignerWindowTest, FixAllRepairsEveryPresetOfItsGroupAndShowsItsHelp)
{
    Write("Pad_One");
    Write("Pad_Two");
    PresetTraits unknown = GoodTraits();
    unknown.characteristics = {{"Characteristics", {"Analog", "Squeaky"}}};
    Write("Deep One", kGoodComment, unknown);
    OpenWindow();
    window->GetToolbar()->ApplyBankChoice(kPack);
    ASSERT_TRUE(WaitForIdle());
    sdm::TabPresetValidator& page = Validation();
    ASSERT_EQ(page.GetErrorsContainer().GetGroups().size(), 2u);
    // Kinds in ascending order: the names (4) above the characteristics (10).
    sdm::GroupPresetToValidate& names = *page.GetErrorsContainer().GetGroups().front();
    sdm::GroupPresetToValidate& styles = *page.GetErrorsContainer().GetGroups().back();
    EXPECT_EQ(names.GetTitle().getText(), "[Preset] name should not contain _ (2) ");

    // Hovering "Fix All" of a kind with a help text puts it in the status bar, in goldenrod.
    sdm::BottomInfoBar& bar = *window->GetInfoBar();
    const juce::Time now = juce::Time::getCurrentTime();
    juce::TextButton& fixStyles = styles.GetFixAllButton();
    const juce::MouseEvent hover(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, {}, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &fixStyles, &fixStyles, now, {2.0f, 2.0f}, now, 0, false);
    styles.mouseEnter(hover);
    EXPECT_EQ(bar.GetLabel().getText(), "[HELP] Remove characteristics not authorized.");
    styles.mouseExit(hover);
    EXPECT_NE(bar.GetLabel().getText(), "[HELP] Remove characteristics not authorized.");

    names.FixAll();
    EXPECT_EQ(window->GetController()->GetStatus().first, "Fixed 2 Presets");
    EXPECT_TRUE(fs::exists(PackFolder() / "Pad One"));
    EXPECT_TRUE(fs::exists(PackFolder() / "Pad Two"));
    EXPECT_FALSE(fs::exists(PackFolder() / "Pad_One"));
    EXPECT_FALSE(fs::exists(PackFolder() / "Pad_Two"));
    ASSERT_TRUE(WaitForIdle());
    // The groups were built again: only the characteristics are left.
    ASSERT_EQ(page.GetErrorsContainer().GetGroups().size(), 1u);
    EXPECT_EQ(page.GetErrorsContainer().GetGroups().front()->GetTitle().getText(), "Invalid Styles (1) ");
}

TEST_F(SoundDesignerWindowTest, ClosingTheWindowDuringAJobReturnsOnceTheJobHasStopped)
{
    Write("Deep One");
    OpenWindow();
    sdm::SoundDesignerModeController* owned = window->GetController();
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    owned->RunJob(
        [owned, &started, &ended] {
            started = true;
            // Waits for the message thread, which is busy closing the window.
            while (owned->WithMessageThreadLock([] {}) && !owned->IsStopRequested())
                juce::Thread::sleep(1);
            ended = true;
        },
        true);
    while (!started)
        juce::Thread::sleep(1);
    window.reset();
    EXPECT_TRUE(ended);
}

namespace
{
sdm::TabUtils& Utilities(sdm::SoundDesignerWindow& window)
{
    auto* page = dynamic_cast<sdm::TabUtils*>(window.GetTabs()->getTabContentComponent(1));
    EXPECT_NE(page, nullptr);
    return *page;
}

juce::MouseEvent PressOn(juce::Component& component)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &component, &component, now, {2.0f, 2.0f}, now, 1, false);
}
} // namespace

TEST_F(SoundDesignerWindowTest, TheUtilitiesPageIsDrawnInItsColoursAndLaysItsRowsOut)
{
    Write("Deep One");
    OpenWindow();
    ASSERT_EQ(window->GetTabs()->getNumTabs(), 3);
    EXPECT_EQ(window->GetTabs()->getTabNames()[1], "Utilities");
    window->GetTabs()->setCurrentTabIndex(1);
    EXPECT_EQ(window->GetController()->mCurrentTab, 1);
    EXPECT_FALSE(window->GetToolbar()->GetValidateButton().isVisible());
    sdm::TabUtils& page = Utilities(*window);
    ASSERT_TRUE(page.isShowing());
    SavePicture("utilities.png");
    // The rule in the middle of the gap above the instrument's row, clear of the row itself.
    const int gap = page.getHeight() / 32;
    const int rule = static_cast<int>(static_cast<float>(page.getHeight()) * 0.125f - static_cast<float>(gap) / 2.0f);
    EXPECT_EQ(PixelOf(page, page.getWidth() - 3, rule), juce::Colour(0xffffffff));
    for (const int clear : {rule - gap / 2 + 2, rule + gap / 2 - 2, 4 * gap})
        EXPECT_EQ(PixelOf(page, page.getWidth() - 3, clear), juce::Colour(0xff27272d)) << clear;
    const juce::Colour green = PixelOf(page.GetReformatButton(), 4, page.GetReformatButton().getHeight() / 2);
    EXPECT_GT(green.getGreen(), 90);
    EXPECT_LT(green.getRed(), 40);
    const juce::Colour orange = PixelOf(page.GetResetListButton(), 4, page.GetResetListButton().getHeight() / 2);
    EXPECT_GT(orange.getRed(), 200);
    EXPECT_GT(orange.getGreen(), 120);

    page.setSize(1000, 640);
    const int starts[] = {250, 300, 350, 400, 450};
    for (std::size_t n = 0; n < 5; ++n)
    {
        EXPECT_EQ(page.GetResetMacroButtons()[n].getX(), starts[n]);
        EXPECT_EQ(page.GetResetMacroButtons()[n].getWidth(), 50);
        EXPECT_EQ(page.GetRenameMacroButtons()[n].getX(), starts[n]);
        EXPECT_EQ(page.GetRenameMacroButtons()[n].getButtonText(), n == 0 ? "All" : juce::String(n));
    }
    EXPECT_EQ(page.GetReformatButton().getBounds(), juce::Rectangle<int>(550, 20 * 10, 150, 20));
    EXPECT_EQ(page.GetCheckButton().getBounds(), juce::Rectangle<int>(0, 20 * 13 + 4, 100, 20));
    EXPECT_EQ(page.GetParameterField().getBounds(), juce::Rectangle<int>(100, 20 * 13 + 4, 200, 20));
    EXPECT_EQ(page.GetDesignerList().getBounds(), juce::Rectangle<int>(200, 20 * 19 + 4, 200, 20));
}

TEST_F(SoundDesignerWindowTest, TheUtilitiesListsOfferTheCatalogTheDesignersAndTheOperators)
{
    Write("Deep One");
    PresetTraits other = GoodTraits();
    other.designer = "Ola Brenn";
    Write("Lead", kGoodComment, other, "Second Pack");
    Write("Bass", kGoodComment, other, "Second Pack");
    OpenWindow();
    sdm::TabUtils& page = Utilities(*window);
    juce::ComboBox& designers = page.GetDesignerList();
    ASSERT_EQ(designers.getNumItems(), 3);
    EXPECT_EQ(designers.getItemText(0), "ALL");
    EXPECT_EQ(designers.getItemText(1), "Mira Solberg");
    EXPECT_EQ(designers.getItemText(2), "Ola Brenn");
    EXPECT_EQ(designers.getItemId(2), 3);
    EXPECT_EQ(designers.getSelectedId(), 0);

    juce::ComboBox& instruments = page.GetInstrumentList();
    EXPECT_EQ(instruments.getSelectedId(), 0);
    EXPECT_EQ(instruments.getTextWhenNothingSelected(), "Instrument");
    EXPECT_EQ(instruments.indexOfItemId(1), -1);
    EXPECT_EQ(instruments.getItemText(instruments.indexOfItemId(102)),
              juce::String(Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetName(101)));

    PumpUntil([] { return false; }, 50);
    juce::ComboBox& operators = page.GetOperatorList();
    EXPECT_EQ(operators.getText(), "==");
    EXPECT_EQ(page.GetGetSetButton().getButtonText(), "GET");
    juce::TextEditor& value = page.GetValueField();
    value.insertTextAtCaret("-0.5x123456789012");
    EXPECT_EQ(value.getText(), "0.51234567");
    operators.setSelectedId(7, juce::sendNotificationSync);
    EXPECT_EQ(page.GetGetSetButton().getButtonText(), "SET");
    value.setText("");
    value.insertTextAtCaret("-word");
    EXPECT_EQ(value.getText(), "-word");
    operators.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(page.GetGetSetButton().getButtonText(), "GET");

    // A compare with a value that is not one number is refused by the page itself.
    value.setText("1.2.3");
    page.buttonClicked(&page.GetGetSetButton());
    EXPECT_EQ(window->GetController()->GetStatus().first, "Wrong value");
    EXPECT_EQ(window->GetController()->GetStatus().second, sdm::StatusKind::Error);
}

TEST_F(SoundDesignerWindowTest, CheckFindsOneInstrumentAndThenTheFieldOffersItsParameterNames)
{
    Write("Deep One");
    Write("Deep Two");
    manager.mParameterNames = {"Cutoff", "Filter Cutoff", "Reso", "Resonance Env"};
    OpenWindow();
    sdm::SoundDesignerModeController& designer = *window->GetController();
    designer.SelectBank(kPack);
    sdm::TabUtils& page = Utilities(*window);
    window->GetTabs()->setCurrentTabIndex(1);
    sdm::TypeaheadEditor& field = page.GetParameterField();
    juce::TextEditor& text = field.GetTextField();

    // Before the check: the notice, once per press.
    field.mouseDown(PressOn(text));
    field.mouseDown(PressOn(text));
    EXPECT_EQ(designer.GetStatus().first, sdm::TypeaheadEditor::kDefaultNotice);
    EXPECT_EQ(designer.GetStatus().second, sdm::StatusKind::Error);
    EXPECT_EQ(field.GetParameterNames(), (std::vector<std::string>(2, sdm::TypeaheadEditor::kDefaultNotice)));

    page.buttonClicked(&page.GetCheckButton());
    EXPECT_TRUE(designer.mInstrumentCheckPassed);
    EXPECT_FALSE(designer.mMultiPartPresets);
    EXPECT_EQ(designer.GetStatus().first, "All presets shared the same instrument");
    field.mouseDown(PressOn(text));
    EXPECT_EQ(designer.GetStatus().first, "Retrieving parameters");
    EXPECT_EQ(field.GetParameterNames(), manager.mParameterNames);
    // The field hears of a change through a message. The pop-up's focus check (every 200 ms
    // from its opening) follows the virtual display's focus, which nobody holds here: it is
    // held off once the rows are there, however slowly the steps run.
    const auto typeAndWait = [&](const char* prefix, const std::function<bool()>& done) {
        text.setText(prefix, true);
        const bool arrived = PumpUntil(done, 5000);
        field.stopTimer();
        return arrived;
    };

    const std::pair<std::string, std::vector<std::string>> typed[] = {
        {"Re", {"Reso", "Resonance Env"}},
        {"CUT", {"Cutoff", "Filter Cutoff"}},
        {"", {"Cutoff", "Filter Cutoff", "Reso", "Resonance Env"}},
    };
    for (const auto& [prefix, offered] : typed)
    {
        EXPECT_TRUE(typeAndWait(prefix.c_str(), [&, &offered = offered] { return field.GetSuggestions() == offered; }))
            << prefix;
        EXPECT_EQ(field.GetSuggestions(), offered) << prefix;
        // Every name that starts with the typed text is offered.
        for (const std::string& name : manager.mParameterNames)
        {
            if (juce::String(name).startsWithIgnoreCase(juce::String(prefix)))
            {
                EXPECT_NE(std::find(offered.begin(), offered.end(), name), offered.end()) << name;
            }
        }
        ASSERT_NE(field.GetPopup(), nullptr);
        EXPECT_EQ(field.GetPopup()->getWidth(), static_cast<int>(field.getWidth() * 2.5));
        EXPECT_EQ(field.GetPopup()->getHeight(), 22 * static_cast<int>(offered.size()));
        EXPECT_EQ(field.GetPopup()->getScreenPosition(),
                  text.getScreenPosition() + juce::Point<int>(0, field.getHeight()));
    }
    EXPECT_TRUE(typeAndWait("CUTx", [&] { return field.GetSuggestions().empty(); }));
    EXPECT_TRUE(field.GetSuggestions().empty());
    EXPECT_EQ(field.GetPopup(), nullptr);

    // Return on a row puts its name into the field and the pop-up goes.
    EXPECT_TRUE(typeAndWait("Reso", [&] { return field.GetPopup() != nullptr; }));
    ASSERT_NE(field.GetPopup(), nullptr);
    field.GetPopup()->returnKeyPressed(1);
    EXPECT_EQ(text.getText(), "Resonance Env");
    EXPECT_EQ(field.GetPopup(), nullptr);
}

TEST_F(SoundDesignerWindowTest, CheckPassesWhenEachInstrumentFollowsTheSameOrNone)
{
    const std::vector<fs::path> paths = {Write("A"), Write("B"), Write("C")};
    OpenWindow();
    sdm::SoundDesignerModeController& designer = *window->GetController();
    designer.SelectBank(kPack);
    sdm::TabUtils& page = Utilities(*window);
    // Instruments rewritten in the files only: the database still lists the three presets.
    const std::pair<std::vector<std::int32_t>, bool> cases[] = {
        {{5, 5, 0}, false},
        {{0, 5, 5}, true},
        {{101, 101, 101}, true},
        {{101, 5, 101}, false},
    };
    for (const auto& [instruments, passes] : cases)
    {
        for (std::size_t n = 0; n < paths.size(); ++n)
        {
            PresetData record;
            ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(record, paths[n].string(), 0));
            record.id.instrumentIndex = instruments[n];
            ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(paths[n].string(), record));
        }
        page.buttonClicked(&page.GetCheckButton());
        EXPECT_EQ(designer.mInstrumentCheckPassed, passes) << instruments[0] << instruments[1] << instruments[2];
        EXPECT_EQ(designer.GetStatus().first, passes ? std::string("All presets shared the same instrument")
                                                     : std::string("All presets doesnt share the same instrument"));
        EXPECT_FALSE(designer.mMultiPartPresets);
    }
    // An empty selection passes.
    designer.SelectBank("No Such Pack");
    page.buttonClicked(&page.GetCheckButton());
    EXPECT_TRUE(designer.mInstrumentCheckPassed);
}

TEST_F(SoundDesignerWindowTest, TheParameterFieldTakesTheDownKeyAndLoadsTheFirstPresetAfterAJob)
{
    Write("Deep One");
    Write("Deep Two");
    manager.mParameterNames = {"Cutoff", "Reso"};
    OpenWindow();
    sdm::SoundDesignerModeController& designer = *window->GetController();
    designer.SelectBank(kPack);
    window->GetTabs()->setCurrentTabIndex(1);
    sdm::TabUtils& page = Utilities(*window);
    page.buttonClicked(&page.GetCheckButton());
    ASSERT_TRUE(designer.mInstrumentCheckPassed);
    sdm::TypeaheadEditor& field = page.GetParameterField();
    juce::TextEditor& text = field.GetTextField();
    field.mouseDown(PressOn(text));
    ASSERT_NE(field.GetPopup(), nullptr);

    // Shift + Down stays with the text; Down goes into the list, on its first row.
    EXPECT_FALSE(
        field.keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), &text));
    EXPECT_TRUE(field.keyPressed(juce::KeyPress(juce::KeyPress::downKey), &text));
    EXPECT_TRUE(field.GetPopup()->mListBox.isRowSelected(0));
    EXPECT_FALSE(field.GetPopup()->mListBox.isRowSelected(1));
    field.ClosePopup();
    EXPECT_EQ(field.GetPopup(), nullptr);

    // A job's end on this page plays the first preset of the list.
    field.OnTaskFinished(0);
    EXPECT_NE(manager.GetCurrentPresetIdentity().id.name, "Deep One");
    field.OnTaskFinished(1);
    PumpUntil([this] { return manager.GetCurrentPresetIdentity().id.name == "Deep One"; }, 5000);
    EXPECT_EQ(manager.GetCurrentPresetIdentity().id.name, "Deep One");
}

namespace
{
/** An Export page whose dialogs answer the test's path at once. */
class AnsweredExportTab : public sdm::TabExport
{
public:
    AnsweredExportTab(sdm::SoundDesignerModeController* controller, const std::string* answer)
        : sdm::TabExport(controller), mAnswer(answer)
    {
    }
    void ChooseFile(const std::string& /*title*/, const juce::File& /*start*/, const std::string& /*pattern*/,
                    int /*flags*/, PathChosen chosen) override
    {
        chosen(*mAnswer);
    }

private:
    const std::string* mAnswer;
};

class AnsweringWindow : public sdm::SoundDesignerWindow
{
public:
    using sdm::SoundDesignerWindow::SoundDesignerWindow;
    std::unique_ptr<sdm::TabExport> CreateExportTab() override
    {
        return std::make_unique<AnsweredExportTab>(GetController(), &mAnswer);
    }
    std::string mAnswer;
};

class SoundDesignerExportPage : public SoundDesignerWindowTest
{
protected:
    void OpenAnswering()
    {
        if (browser == nullptr)
        {
            browser =
                std::make_unique<PresetBrowserController>(Database(), &manager, std::vector<std::string>{"Orvella"});
            manager.mBrowser = browser.get();
            browser->Initialize(true, false, false);
        }
        auto own = std::make_unique<AnsweringWindow>(manager, true, 1280.0f, 800.0f);
        answering = own.get();
        window = std::move(own);
        window->BuildComponents();
        window->setBounds(0, 0, 640, 800);
        window->setVisible(true);
        PumpUntil([] { return false; }, 50);
    }

    sdm::TabExport& ExportPage() const
    {
        juce::TabbedComponent& tabs = *window->GetTabs();
        const int index = tabs.getTabNames().indexOf("Export");
        EXPECT_GE(index, 0);
        return *dynamic_cast<sdm::TabExport*>(tabs.getTabContentComponent(index));
    }

    AnsweringWindow* answering = nullptr;
};
} // namespace

TEST_F(SoundDesignerExportPage, TheChosenExportFolderIsKeptAsAPreferenceAndReadBackAfterARestart)
{
    Write("Deep One");
    OpenAnswering();
    EXPECT_TRUE(window->GetTabs()->getTabNames().contains("Validation"));
    EXPECT_TRUE(window->GetTabs()->getTabNames().contains("Export"));
    window->GetTabs()->setCurrentTabIndex(window->GetTabs()->getTabNames().indexOf("Export"));
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(window->GetController()->mCurrentTab, 2);
    SavePicture("export.png");
    sdm::TabExport& page = ExportPage();
    EXPECT_EQ(PixelOf(page, page.getWidth() / 2, page.getHeight() - 5), juce::Colour(0xff27272d));
    juce::TextButton& comments = page.GetButton("Export Comments");
    // The buttons' grey, as the look and feel shades it.
    const juce::Colour grey = PixelOf(comments, comments.getWidth() / 2, 3);
    EXPECT_NEAR(grey.getRed(), 0x47, 4);
    EXPECT_NEAR(grey.getGreen(), 0x46, 4);
    EXPECT_NEAR(grey.getBlue(), 0x4d, 4);
    // The texts of two lines stand whole inside their buttons: text in the middle, none along
    // the top and bottom edges (the base font wrapped them into four lines and cut them there).
    for (const char* text : {"Export all params\nto .CSV", "Export diff between\npresets to .CSV"})
    {
        juce::TextButton& button = page.GetButton(text);
        const juce::Image shot = button.createComponentSnapshot(button.getLocalBounds(), false, 1.0f);
        int edge = 0;
        int middle = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 4; x < shot.getWidth() - 4; ++x)
            {
                if (shot.getPixelAt(x, y).getBrightness() < 0.6f)
                    continue;
                const bool atEdge = y < 4 || y >= shot.getHeight() - 4;
                (atEdge ? edge : middle) += 1;
            }
        EXPECT_EQ(edge, 0) << text;
        EXPECT_GT(middle, 20) << text;
    }
    // Nothing stored: the desktop folder.
    std::string desktop;
    Quilvane::stlutils::GetKnownFolder(3, desktop);
    EXPECT_EQ(page.GetFolderLabel().getText().toStdString(), "Export Folder: " + desktop);

    // A cancelled choice changes nothing.
    page.buttonClicked(&page.GetButton("Select Folder"));
    EXPECT_EQ(page.GetFolderLabel().getText().toStdString(), "Export Folder: " + desktop);
    EXPECT_TRUE(manager.mPreferences.empty());

    const std::string chosen = (folder / "reports").string();
    answering->mAnswer = chosen;
    page.buttonClicked(&page.GetButton("Select Folder"));
    EXPECT_EQ(page.GetFolderLabel().getText().toStdString(), "Export path: " + chosen);
    EXPECT_EQ((manager.mPreferences[{0, "SoundDesign_export_folder_path"}]), chosen);
    EXPECT_EQ(window->GetController()->GetStatus().first, "New path : " + chosen);

    // The window opened again reads the folder from the preference.
    window.reset();
    OpenAnswering();
    EXPECT_EQ(ExportPage().GetFolderLabel().getText().toStdString(), "Export Folder: " + chosen);
}

TEST_F(SoundDesignerExportPage, AnImportIsRefusedWhileAJobRunsAndItsInputsStay)
{
    Write("Deep One");
    OpenAnswering();
    sdm::SoundDesignerModeController* designer = window->GetController();
    designer->mImportFilePath = "earlier";
    designer->SetJobState(sdm::JobState::Running);
    answering->mAnswer = (folder / "comments.csv").string();
    ExportPage().buttonClicked(&ExportPage().GetButton("Import Comments"));
    EXPECT_EQ(designer->mImportFilePath, "earlier");
    EXPECT_EQ(designer->GetStatus().first, "A task is running. Wait or cancel it");
    designer->SetJobState(sdm::JobState::Idle);
}
