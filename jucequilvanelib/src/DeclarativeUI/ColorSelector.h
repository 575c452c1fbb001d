#pragma once
// A colour picker window for designing a GUI: a list of named colours that
// space and backspace step through, the picker editing the current one, and
// every change written to "color.txt" on the Desktop.

#include "DeclarativeUI/CompiledSignals.h"
#include "DeclarativeUI/Signals.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ColorSelector : public juce::DocumentWindow, public DeclarativeUI::Signals, public juce::ChangeListener
{
public:
    struct ColorEntry
    {
        juce::Colour mColour;
        std::string mName;
    };

    ColorSelector();
    ~ColorSelector() override;

    /** Shows the current entry: its name in the title, its colour in the picker. */
    void ShowCurrentColor();
    /** Writes every entry ("name : hexcolour") to the colour file. */
    void SaveColorsToFile();
    /** The colour file's text: per entry its name, " : ", the colour's
        hexadecimal digits (lower case, no leading zeros) and a line break. */
    static std::string FormatEntries(const std::vector<ColorEntry>& entries);
    /** The colour file: "color.txt" in the user's Desktop folder. */
    static std::string GetColorFilePath();

    bool keyStateChanged(bool isKeyDown) override;
    void closeButtonPressed() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    const std::vector<ColorEntry>& GetEntries() const { return mEntries; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    juce::ColourSelector& GetPicker() { return mPicker; }

private:
    juce::ColourSelector mPicker;
    std::vector<ColorEntry> mEntries;
    int mCurrentIndex = -1;
    DeclarativeUI::SignalOf<void()> mColorChanged;
};
} // namespace Quilvane::JuceQuilvaneLib
