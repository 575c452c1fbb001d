#include "sounddesign/TabPresetValidator.h"

#include "sounddesign/SoundDesignerModeController.h"

#include <fstream>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
void PresetValidatorContainer::Clear()
{
    while (!mGroups.empty())
        mGroups.pop_back();
}

void PresetValidatorContainer::Add(std::unique_ptr<GroupPresetToValidate> group)
{
    addAndMakeVisible(*group);
    mGroups.push_back(std::move(group));
}

TabPresetValidator::TabPresetValidator(SoundDesignerModeController* controller, float width, float height)
    : mWarningsFrame({}, {}), mErrorsFrame({}, {}), mWarningsViewport(juce::String()), mErrorsViewport(juce::String()),
      mController(controller), mBackground(juce::Colour::fromString("FF27272d"))
{
    for (auto [frame, text] : {std::pair(&mWarningsFrame, "Warnings "), std::pair(&mErrorsFrame, "Errors ")})
    {
        frame->setText(text);
        frame->setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xff808080));
        frame->setColour(juce::GroupComponent::textColourId, juce::Colour(0xffffffff));
        frame->setTextLabelPosition(juce::Justification::centred);
        addAndMakeVisible(*frame);
    }
    mExportButton.setButtonText("Export");
    mExportButton.addListener(this);
    addAndMakeVisible(mExportButton);
    setSize(static_cast<int>(width), static_cast<int>(height));
    for (auto [viewport, container] :
         {std::pair(&mErrorsViewport, &mErrorsContainer), std::pair(&mWarningsViewport, &mWarningsContainer)})
    {
        viewport->setBounds(container->getBounds());
        viewport->setViewedComponent(container, false);
        viewport->setLookAndFeel(&mLookAndFeel);
        viewport->setScrollBarThickness(10);
        addAndMakeVisible(*viewport);
    }
    mController->AddObserver(this);
    resized();
}

TabPresetValidator::~TabPresetValidator()
{
    mWarningsContainer.Clear();
    mErrorsContainer.Clear();
    mErrorsViewport.setLookAndFeel(nullptr);
    mWarningsViewport.setLookAndFeel(nullptr);
}

void TabPresetValidator::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

void TabPresetValidator::OnTaskFinished(const std::int32_t& tab)
{
    if (tab != 0)
        return;
    mWarningsContainer.Clear();
    mErrorsContainer.Clear();
    const auto [errors, warnings] = mController->CopyResults();
    if (!warnings.IsEmpty())
        FillContainerComponent(mWarningsContainer, warnings);
    if (!errors.IsEmpty())
        FillContainerComponent(mErrorsContainer, errors);
    if (!errors.IsEmpty() || !warnings.IsEmpty())
        resized();
}

void TabPresetValidator::FillContainerComponent(PresetValidatorContainer& container,
                                                const PresetCheckResultContainer& results)
{
    int y = 0;
    for (const auto& [id, entries] : results.GetResults())
    {
        auto group = std::make_unique<GroupPresetToValidate>(id, entries, IsRepairableKind(id), mController, this,
                                                             static_cast<float>(getWidth() - 30),
                                                             static_cast<float>(getHeight()) * 0.5f);
        group->setBounds(0, y, getWidth() - 30, group->getHeight());
        group->mLayoutCallback = [this] { resized(); };
        y += group->getHeight();
        container.Add(std::move(group));
    }
    container.setSize(getWidth(), y);
}

void TabPresetValidator::resized()
{
    bool wide = false;
    if (const juce::Displays::Display* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        wide = getWidth() >= main->userArea.getWidth() / 2;
    const bool hasErrors = !mErrorsContainer.GetGroups().empty();
    const bool hasWarnings = !mWarningsContainer.GetGroups().empty();
    // Each area shows only with groups, alone when the other has none.
    const auto area = [&](bool errors, bool shown, bool otherShown) {
        for (juce::Component* part : {static_cast<juce::Component*>(errors ? &mErrorsFrame : &mWarningsFrame),
                                      static_cast<juce::Component*>(errors ? &mErrorsViewport : &mWarningsViewport),
                                      static_cast<juce::Component*>(errors ? &mErrorsContainer : &mWarningsContainer)})
            part->setVisible(shown);
        if (shown)
            LayoutResultGroup(errors, !otherShown, wide);
    };
    area(true, hasErrors, hasWarnings);
    area(false, hasWarnings, hasErrors);
    mExportButton.setBounds(0, getHeight() - 40, getWidth(), 40);
}

void TabPresetValidator::LayoutResultGroup(bool errors, bool alone, bool wide)
{
    const int width = getWidth();
    const int height = getHeight();
    juce::Rectangle<int> area;
    if (alone)
        area = {0, 0, width, height - 40};
    else if (wide)
        area = errors ? juce::Rectangle<int>(0, 0, width / 2, height - 40)
                      : juce::Rectangle<int>(width / 2, 0, width / 2, height - 40);
    else
        area = errors ? juce::Rectangle<int>(0, 0, width, height / 2 - 20)
                      : juce::Rectangle<int>(0, height / 2 - 20, width, height / 2 - 20);
    juce::GroupComponent& frame = errors ? mErrorsFrame : mWarningsFrame;
    juce::Viewport& viewport = errors ? mErrorsViewport : mWarningsViewport;
    PresetValidatorContainer& container = errors ? mErrorsContainer : mWarningsContainer;
    frame.setBounds(area);
    int y = 0;
    for (const auto& group : container.GetGroups())
    {
        group->setBounds(0, y, area.getWidth() - 30, group->getHeight());
        y += group->getHeight();
    }
    viewport.setBounds(area.getX() + 15, area.getY() + 15, area.getWidth() - 15, area.getHeight() - 30);
    container.setBounds(15, 15, area.getWidth() - 30, y);
}

void TabPresetValidator::DeselectOtherGroups(GroupPresetToValidate* keep)
{
    for (PresetValidatorContainer* container : {&mErrorsContainer, &mWarningsContainer})
        for (const auto& group : container->GetGroups())
            if (group.get() != keep)
                group->GetList().deselectAllRows();
}

void TabPresetValidator::buttonClicked(juce::Button* button)
{
    if (button == &mExportButton)
        ExportValidationReport();
}

bool TabPresetValidator::WriteValidationReportTo(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    mController->WriteValidationReport(out);
    return static_cast<bool>(out);
}

void TabPresetValidator::ExportValidationReport()
{
    mChooser =
        std::make_unique<juce::FileChooser>("Export validation results", juce::File(), "*.csv", true, false, nullptr);
    const juce::Component::SafePointer<TabPresetValidator> alive(this);
    mChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::warnAboutOverwriting,
                          [alive](const juce::FileChooser& chooser) {
                              const juce::File file = chooser.getResult();
                              if (alive == nullptr || file == juce::File())
                                  return;
                              alive->WriteValidationReportTo(file.getFullPathName().toStdString());
                          });
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
