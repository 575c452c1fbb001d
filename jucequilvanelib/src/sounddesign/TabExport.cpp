// The Export page of the sound-designer window.

#include "sounddesign/TabExport.h"

#include "sounddesign/SoundDesignerModeController.h"

#include "InstrumentCatalog/FactoryPacks.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
constexpr int kOpenFile = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int kOpenFolder = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
constexpr int kSaveFile = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                          juce::FileBrowserComponent::warnAboutOverwriting;
} // namespace

TabExport::TabExport(SoundDesignerModeController* controller)
    : mController(controller), mBackground(juce::Colour::fromString("FF27272d"))
{
    const std::pair<juce::TextButton*, const char*> texts[] = {
        {&mExportCsv, "Export to .CSV"},
        {&mExportComments, "Export Comments"},
        {&mExportArtists, "Export Artists"},
        {&mSpellIssues, "Spell Issues"},
        {&mImportFactory, "Import As Factory"},
        {&mImportDefault, "Import As Default"},
        {&mImportComments, "Import Comments"},
        {&mExportParams, "Export all params\nto .CSV"},
        {&mExportDiff, "Export diff between\npresets to .CSV"},
        {&mSelectFolder, "Select Folder"},
    };
    for (const auto& [button, text] : texts)
        button->setButtonText(text);
    mActionsLabel.setText("Actions on presets selected in the result list:", juce::dontSendNotification);
    mController->RefreshExportFolder();
    mFolderLabel.setText("Export Folder: " + mController->mExportFolder, juce::dontSendNotification);
    mFolderLabel.setJustificationType(juce::Justification::centred);
    for (juce::TextButton* button : {&mExportComments, &mExportArtists, &mExportCsv, &mSpellIssues, &mImportDefault,
                                     &mImportFactory, &mImportComments, &mSelectFolder, &mExportParams, &mExportDiff})
    {
        button->setVisible(true);
        addAndMakeVisible(*button);
        button->addListener(this);
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff47464d));
        button->setColour(juce::TextButton::textColourOffId, juce::Colour(0xffffffff));
        button->setLookAndFeel(&mLookAndFeel);
    }
    for (juce::Label* label : {&mActionsLabel, &mFolderLabel})
    {
        addAndMakeVisible(*label);
        label->setLookAndFeel(&mLookAndFeel);
    }
}

TabExport::~TabExport()
{
    mChooser.reset();
    for (juce::Component* child : getChildren())
        child->setLookAndFeel(nullptr);
}

void TabExport::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

void TabExport::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = w / 6;
    const int r = h / 16;
    mFolderLabel.setBounds(0, 0, w / 2, h / 32);
    mSelectFolder.setBounds(w / 2, 0, w / 2, h / 32);
    mExportCsv.setBounds(2 * c, r, c, r);
    mExportComments.setBounds(3 * c, r, c, r);
    mExportArtists.setBounds(4 * c, r, c, r);
    mSpellIssues.setBounds(5 * c, r, c, r);
    mImportDefault.setBounds(0, 3 * r, c, r);
    mImportFactory.setBounds(c, 3 * r, c, r);
    mImportComments.setBounds(3 * c, 3 * r, c, r);
    mActionsLabel.setBounds(0, 5 * r - (3 * r) / 4, w / 2, h / 32);
    mExportParams.setBounds(0, 5 * r, c, r);
    mExportDiff.setBounds(c, 5 * r, c, r);
}

juce::TextButton& TabExport::GetButton(const juce::String& text)
{
    for (juce::TextButton* button : {&mExportCsv, &mExportComments, &mExportArtists, &mSpellIssues, &mImportFactory,
                                     &mImportDefault, &mImportComments, &mExportParams, &mExportDiff, &mSelectFolder})
        if (button->getButtonText() == text)
            return *button;
    throw std::out_of_range("no button " + text.toStdString());
}

void TabExport::ChooseFile(const std::string& title, const juce::File& start, const std::string& pattern, int modes,
                           PathChosen chosen)
{
    mChooser = std::make_unique<juce::FileChooser>(title, start, pattern, true, false, nullptr);
    const juce::Component::SafePointer<TabExport> alive(this);
    mChooser->launchAsync(modes, [alive, chosen](const juce::FileChooser& chooser) {
        if (alive == nullptr)
            return;
        const juce::File file = chooser.getResult();
        chosen(file == juce::File() ? std::string() : file.getFullPathName().toStdString());
    });
}

void TabExport::ChooseBank(juce::Button& button, std::function<void(const std::string&)> chosen)
{
    const FactoryPacks::PackList& banks =
        InstrumentCatalog::GetCategoryCode(InstrumentCatalog::kProductIndex) == InstrumentCatalog::kEffectCategory
            ? FactoryPacks::EffectDefault()
            : FactoryPacks::InstrumentDefault();
    juce::PopupMenu menu;
    for (std::size_t i = 0; i < banks.size(); ++i)
        menu.addItem(static_cast<int>(i) + 1, banks[i], true, false);
    const juce::Component::SafePointer<TabExport> alive(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&button), [alive, banks, chosen](int result) {
        if (alive != nullptr && result > 0 && static_cast<std::size_t>(result) <= banks.size())
            chosen(banks[static_cast<std::size_t>(result) - 1]);
    });
}

bool TabExport::CanStore()
{
    // A running job reads the inputs it was started with: they are not changed under it.
    if (mController->GetJobState() == JobState::Idle)
        return true;
    mController->SetStatus("A task is running. Wait or cancel it", StatusKind::Warning);
    return false;
}

void TabExport::Start(std::function<void()> job)
{
    mController->RunJob(std::move(job), true);
}

void TabExport::buttonClicked(juce::Button* button)
{
    SoundDesignerModeController* controller = mController;
    const juce::File here = juce::File::getCurrentWorkingDirectory();
    const juce::Component::SafePointer<TabExport> alive(this);
    if (button == &mExportCsv)
        Start([controller] { controller->ExportPackToCsv(); });
    else if (button == &mExportComments)
        Start([controller] { controller->ExportComments(); });
    else if (button == &mExportArtists)
        Start([controller] { controller->ExportArtists(); });
    else if (button == &mSpellIssues)
        Start([controller] { controller->ExportSpellIssues(); });
    else if (button == &mImportDefault)
        ChooseFile("Choose a exported file...", here, "*", kOpenFile, [alive, controller](const std::string& path) {
            if (alive == nullptr || path.empty() || !alive->CanStore())
                return;
            controller->mImportFilePath = path;
            alive->Start([controller] { controller->ImportAsDefaultBank(); });
        });
    else if (button == &mImportFactory)
        ChooseBank(mImportFactory, [alive, controller, here](const std::string& bank) {
            if (alive == nullptr)
                return;
            alive->ChooseFile("Choose an exported file...", here, "*", kOpenFile,
                              [alive, controller, bank](const std::string& path) {
                                  if (alive == nullptr || path.empty() || !alive->CanStore())
                                      return;
                                  controller->mImportFilePath = path;
                                  controller->mImportBankName = bank;
                                  alive->Start([controller] { controller->ImportAsFactoryBank(); });
                              });
        });
    else if (button == &mImportComments)
        ChooseFile("Choose the comments file...", here, "*", kOpenFile, [alive, controller](const std::string& path) {
            if (alive == nullptr || path.empty() || !alive->CanStore())
                return;
            controller->mImportFilePath = path;
            alive->Start([controller] { controller->ImportComments(); });
        });
    else if (button == &mSelectFolder)
        ChooseFile("Choose a directory...", here, "*", kOpenFolder, [alive, controller](const std::string& path) {
            if (alive == nullptr || path.empty() || !alive->CanStore())
                return;
            alive->mFolderLabel.setText("Export path: " + path, juce::dontSendNotification);
            controller->SetExportFolder(path);
        });
    else if (button == &mExportParams)
        ExportPresetTable(false);
    else if (button == &mExportDiff)
        ExportPresetTable(true);
}

void TabExport::ExportPresetTable(bool comparison)
{
    mController->RefreshExportFolder();
    const juce::File proposed =
        juce::File(mController->mExportFolder).getChildFile(comparison ? "presets_diff.csv" : "presets.csv");
    SoundDesignerModeController* controller = mController;
    const juce::Component::SafePointer<TabExport> alive(this);
    ChooseFile(
        "Export params to...", proposed, "*.csv", kSaveFile, [alive, controller, comparison](const std::string& path) {
            if (alive == nullptr || path.empty())
                return;
            alive->Start([controller, path, comparison] { controller->ExportPresetsToCsv(path, comparison ? 1 : 0); });
        });
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
