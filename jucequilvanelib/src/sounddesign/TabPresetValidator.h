#pragma once
// The Validation page: the errors and the warnings of the last validation in
// groups by kind, rebuilt when a task ends, and "Export", which writes the
// validation report to a file the user chooses.

#include "sounddesign/GroupPresetToValidate.h"
#include "sounddesign/SDLookAndFeel.h"
#include "sounddesign/SoundDesignerTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
class SoundDesignerModeController;

/** The column of groups of one area; it owns them. */
class PresetValidatorContainer : public juce::Component
{
public:
    ~PresetValidatorContainer() override { Clear(); }
    /** Destroys the groups, the last first. */
    void Clear();
    void Add(std::unique_ptr<GroupPresetToValidate> group);
    const std::vector<std::unique_ptr<GroupPresetToValidate>>& GetGroups() const { return mGroups; }

private:
    std::vector<std::unique_ptr<GroupPresetToValidate>> mGroups;
};

class TabPresetValidator : public juce::Component, public ObserverSoundDesigner, public juce::Button::Listener
{
public:
    TabPresetValidator(SoundDesignerModeController* controller, float width, float height);
    ~TabPresetValidator() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void OnTaskFinished(const std::int32_t& tab) override;
    void OnSelectionChanged() override {}
    void buttonClicked(juce::Button* button) override;

    /** One group per kind of the result set. */
    void FillContainerComponent(PresetValidatorContainer& container, const PresetCheckResultContainer& results);
    /** Places the errors' (true) or the warnings' area. */
    void LayoutResultGroup(bool errors, bool alone, bool wide);
    /** Clears the selection of every group but this one. */
    void DeselectOtherGroups(GroupPresetToValidate* keep);
    /** Asks for a file and writes the report there. */
    void ExportValidationReport();
    /** Writes the report to the path; false when the file cannot be written. */
    bool WriteValidationReportTo(const std::string& path);

    PresetValidatorContainer& GetErrorsContainer() { return mErrorsContainer; }
    PresetValidatorContainer& GetWarningsContainer() { return mWarningsContainer; }
    juce::GroupComponent& GetErrorsFrame() { return mErrorsFrame; }
    juce::GroupComponent& GetWarningsFrame() { return mWarningsFrame; }
    juce::TextButton& GetExportButton() { return mExportButton; }

private:
    SDLookAndFeel mLookAndFeel;
    juce::GroupComponent mWarningsFrame;
    juce::GroupComponent mErrorsFrame;
    juce::Viewport mWarningsViewport;
    juce::Viewport mErrorsViewport;
    PresetValidatorContainer mWarningsContainer;
    PresetValidatorContainer mErrorsContainer;
    juce::TextButton mExportButton;
    SoundDesignerModeController* mController;
    juce::Colour mBackground;
    std::unique_ptr<juce::FileChooser> mChooser;
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
