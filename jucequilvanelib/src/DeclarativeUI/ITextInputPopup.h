#pragma once
// The face of the popup that asks the user for one line of text, for the
// widgets that ask through it (it is shown and hidden as an IMessagePopup).

#include <functional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ITextInputPopup
{
public:
    /** Whether the typed text is accepted (the popup then closes). */
    using Validation = std::function<bool(const std::string&)>;

    virtual ~ITextInputPopup() = default;
    /** Prepares one question: the validation callback, the initial text, the
        title and its icon, at most `maxLength` characters. */
    virtual void Open(Validation validate, const std::string& initialText, const std::string& title,
                      const std::string& titleIcon, int maxLength) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
