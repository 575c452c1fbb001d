#pragma once
// Finds the editor's shared popups by name from the GUI's root.

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SmartComponent;
} // namespace DeclarativeUI
class ProgressBarPopup;
class TextInputPopup;

class PopupsHelper
{
public:
    /** The text-input popup ("TextInputPopup"); null when the GUI has none. */
    static TextInputPopup* GetTextInputPopup(DeclarativeUI::SmartComponent& root);
    /** The progress popup named `prefix` + "ProgressBarPopup"; null when the
        GUI has none. */
    static ProgressBarPopup* GetProgressBarPopup(DeclarativeUI::SmartComponent& root, const std::string& prefix);
};
} // namespace Quilvane::JuceQuilvaneLib
