#pragma once
// The four editors of a row of the MIDI assignment list: the channel
// selector (a menu of the 16 channels over the cell the list paints), the
// controller-number field, and the two sliders of the ends of the
// controller's range. Each changes its cell directly in the configuration.

#include "Midi/IMidiConfigAccess.h"
#include "widgets/common/DrawnSmartComponent.h"
#include "widgets/sliders/IUncontrolledSlider.h"
#include "widgets/text/TextBox.h"

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IParameterController;
}

class MidiAssignementWidgetBase
{
public:
    MidiAssignementWidgetBase(IMidiConfigAccess* manager, std::int32_t controller, std::int32_t channel, bool fallback)
        : mManager(manager), mController(controller), mChannel(channel), mFallback(fallback)
    {
    }

    std::int32_t GetController() const { return mController; }
    /** The list forgets the cell of an editor that outlives its assignment (-1). */
    void SetController(std::int32_t controller) { mController = controller; }
    std::int32_t GetChannel() const { return mChannel; }
    /** True while the editor itself is changing the configuration. */
    bool IsEditingAssignment() const { return mEditing; }

protected:
    IMidiConfigAccess* mManager;
    std::int32_t mController;
    std::int32_t mChannel;
    bool mEditing = false;
    bool mFallback;
};

class MidiAssignementChannel : public MidiAssignementWidgetBase, public DrawnSmartComponent
{
public:
    MidiAssignementChannel(const std::string& name, IMidiConfigAccess* manager, std::int32_t controller,
                           std::int32_t channel, bool fallback);

    /** Opens the menu of the 16 channels. */
    void mouseUp(const juce::MouseEvent& event) override;
    /** The menu's answer: item 1-16 moves the cell to that channel; 0 (dismissed) or the
        cell's own channel changes nothing. */
    void ApplyChannelChoice(int item);
};

class MidiAssignementCC : public MidiAssignementWidgetBase, public TextBox
{
public:
    MidiAssignementCC(const std::string& name, IMidiConfigAccess* manager, std::int32_t controller,
                      std::int32_t channel, bool fallback);

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    /** Reads the typed number (clamped to 0..127) and moves the cell to it. */
    void CommitTypedController();
    const std::string& GetLastText() const { return mLastText; }

    /** The field reads as a value among the row's: its text without a box at rest, the box
        (`box`) under the mouse and while a number is typed. */
    void SetFieldColours(juce::Colour text, juce::Colour box);
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

private:
    void ShowBox(bool shown);

    std::string mLastText;
    juce::Colour mFieldText;
    juce::Colour mFieldBox;
};

class MidiMinMaxSlider : public IUncontrolledSlider
{
public:
    MidiMinMaxSlider(const std::string& name, IMidiConfigAccess* manager,
                     DeclarativeUI::IParameterController* parameter, std::int32_t controller, std::int32_t channel,
                     bool isMaximum, bool fallback);

    float GetValue() const override { return mValue; }
    /** Stores the end of the range in 1/127 steps and shows its text. */
    void SetValue(float value) override;
    /** Shows the end of the range the configuration holds. */
    void LoadFromConfig();
    /** What the parameter is at that end of the range: its display value and unit; empty
        without parameter. */
    std::string ValueText(float position) const;

    void SetFillColour(juce::Colour colour) { mColour = colour; }
    bool IsMaximum() const { return mIsMax; }

private:
    IMidiConfigAccess* mManager;
    DeclarativeUI::IParameterController* mParameterController;
    std::int32_t mController;
    std::int32_t mChannel;
    bool mIsMax;
    bool mFallback;
};
} // namespace Quilvane::JuceQuilvaneLib
