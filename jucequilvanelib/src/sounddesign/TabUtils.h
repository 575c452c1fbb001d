#pragma once
// The Utilities page: the bulk edits of the presets to process (affix, name
// case, instrument, macros, one parameter), the instrument check that the
// parameter-name field needs, the parameter and sound-designer filters into
// the browser's result list, and "Reset RL".

#include "sounddesign/SDLookAndFeel.h"
#include "sounddesign/SoundDesignerTypes.h"
#include "sounddesign/TypeaheadEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
class SoundDesignerModeController;

class TabUtils : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public ObserverSoundDesigner
{
public:
    explicit TabUtils(SoundDesignerModeController* controller);
    ~TabUtils() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void OnSelectionChanged() override;
    void OnTaskFinished(const std::int32_t& /*tab*/) override {}

    /** Text "All" for index 0, else the index; visible, listened to, green, with the page's
        look and feel. */
    void AddMacroButton(juce::TextButton& button, int index);
    /** Whether all presets to process share one instrument (a preset that could not be read
        counts as any instrument); sets the controller's flags and reports. */
    void CheckInstruments();

    juce::TextEditor& GetAffixField() { return mAffixField; }
    juce::ComboBox& GetPositionList() { return mPositionList; }
    juce::ComboBox& GetActionList() { return mActionList; }
    juce::TextButton& GetAffixButton() { return mAffixButton; }
    juce::TextButton& GetCaseButton() { return mCaseButton; }
    juce::TextButton& GetCheckButton() { return mCheckButton; }
    TypeaheadEditor& GetParameterField() { return mParameterField; }
    juce::ComboBox& GetOperatorList() { return mOperatorList; }
    juce::TextEditor& GetValueField() { return mValueField; }
    juce::TextButton& GetGetSetButton() { return mGetSetButton; }
    juce::TextButton& GetResetListButton() { return mResetListButton; }
    juce::ComboBox& GetInstrumentList() { return mInstrumentList; }
    juce::TextButton& GetInstrumentButton() { return mInstrumentButton; }
    std::array<juce::TextButton, 5>& GetResetMacroButtons() { return mResetMacroButtons; }
    std::array<juce::TextButton, 5>& GetRenameMacroButtons() { return mRenameMacroButtons; }
    juce::TextButton& GetReformatButton() { return mReformatButton; }
    juce::ComboBox& GetDesignerList() { return mDesignerList; }

private:
    /** The parameter's value compared by the operator, or set ("=", "New"). */
    void GetOrSetParameter();
    void FillDesignerList();

    SDLookAndFeel mLookAndFeel;
    SoundDesignerModeController* mController;
    juce::Label mAffixLabel;
    juce::TextEditor mAffixField;
    juce::ComboBox mPositionList;
    juce::ComboBox mActionList;
    juce::TextButton mAffixButton;
    juce::Label mFormatLabel;
    juce::TextButton mCaseButton;
    juce::TextButton mCheckButton;
    juce::Label mParameterLabel;
    TypeaheadEditor mParameterField;
    juce::ComboBox mOperatorList;
    juce::TextEditor mValueField;
    juce::TextButton mGetSetButton;
    juce::TextButton mResetListButton;
    juce::Label mInstrumentLabel;
    juce::ComboBox mInstrumentList;
    juce::TextButton mInstrumentButton;
    juce::Label mResetMacrosLabel;
    std::array<juce::TextButton, 5> mResetMacroButtons;
    juce::Label mRenameMacrosLabel;
    std::array<juce::TextButton, 5> mRenameMacroButtons;
    juce::TextButton mReformatButton;
    juce::Label mDesignersLabel;
    juce::ComboBox mDesignerList;
    juce::Colour mBackground;
    int mRuleThickness = 2;
};
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
