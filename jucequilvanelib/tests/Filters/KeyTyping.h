#pragma once
// Text typed as a keyboard types it: one key press per character, delivered
// by the window's peer to the focused component (capitals with Shift).

#include <juce_gui_basics/juce_gui_basics.h>

#include <cctype>
#include <string>

namespace filtermoretest
{
inline void TypeKeys(juce::ComponentPeer& peer, const std::string& text)
{
    for (const char c : text)
    {
        const bool capital = std::isupper(static_cast<unsigned char>(c)) != 0;
        peer.handleKeyPress(juce::KeyPress(std::tolower(static_cast<unsigned char>(c)),
                                           capital ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(),
                                           static_cast<juce::juce_wchar>(c)));
    }
}
} // namespace filtermoretest
