#include "DeclarativeUI/ColorSelector.h"

#include "stlutils.h"

#include <fstream>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib
{
ColorSelector::ColorSelector()
    : juce::DocumentWindow("Color Selector", juce::Colour(0xFFFFFFFFu), juce::DocumentWindow::allButtons, true),
      mPicker(juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop |
                  juce::ColourSelector::showSliders,
              4, 7)
{
    RegisterSignal("ColorChanged", DeclarativeUI::e_void_void, &mColorChanged);
    mPicker.addChangeListener(this);
    mEntries.push_back({juce::Colour(0xFFFF0000u), "MyColor"});
    mCurrentIndex = 0;
    setVisible(true);
    setContentNonOwned(&mPicker, false);
    setResizable(true, true);
    setBounds(getX(), getY(), 400, 200);
    mPicker.setBounds(mPicker.getX(), mPicker.getY(), getWidth(), getHeight() * 2);
    ShowCurrentColor();
}

ColorSelector::~ColorSelector()
{
    mPicker.removeChangeListener(this);
    clearContentComponent();
}

void ColorSelector::ShowCurrentColor()
{
    if (mCurrentIndex < 0 || mCurrentIndex >= static_cast<int>(mEntries.size()))
        return;
    const ColorEntry& entry = mEntries[static_cast<std::size_t>(mCurrentIndex)];
    setName("Color Selector : " + entry.mName);
    mPicker.setCurrentColour(entry.mColour, juce::sendNotificationAsync);
}

std::string ColorSelector::GetColorFilePath()
{
    std::string desktop;
    stlutils::GetKnownFolder(3, desktop);
    return desktop + "color.txt";
}

std::string ColorSelector::FormatEntries(const std::vector<ColorEntry>& entries)
{
    std::ostringstream text;
    for (const ColorEntry& entry : entries)
        text << entry.mName << " : " << std::hex << entry.mColour.getARGB() << std::dec << "\n";
    return text.str();
}

void ColorSelector::SaveColorsToFile()
{
    std::ofstream out(GetColorFilePath(), std::ios::trunc);
    if (out.is_open())
        out << FormatEntries(mEntries);
}

bool ColorSelector::keyStateChanged(bool /*isKeyDown*/)
{
    const int count = static_cast<int>(mEntries.size());
    int step = 0;
    if (juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::backspaceKey))
        step = -1;
    else if (juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::spaceKey))
        step = 1;
    if (step != 0 && count > 0)
    {
        mCurrentIndex = ((mCurrentIndex + step) % count + count) % count;
        ShowCurrentColor();
    }
    return true;
}

void ColorSelector::closeButtonPressed()
{
    setVisible(false);
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (auto* picker = dynamic_cast<juce::ColourSelector*>(source);
        picker != nullptr && mCurrentIndex >= 0 && mCurrentIndex < static_cast<int>(mEntries.size()))
        mEntries[static_cast<std::size_t>(mCurrentIndex)].mColour = picker->getCurrentColour();
    SaveColorsToFile();
    mColorChanged();
}
} // namespace Quilvane::JuceQuilvaneLib
