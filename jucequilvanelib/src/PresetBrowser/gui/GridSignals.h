#pragma once
// The signals a filter grid emits, each only once the GUI XML connected it:
// "AddOrRemoveNames" (name, on), the text signals ("SelectedNames",
// "ElementClickedString", "UpdateListenersColor", "ComponentChanged"), the
// void ones ("ElementClicked", "LastAdditionalElementClicked", "Reorganized")
// and the integer ones ("IsEmpty", "DisablePrevious", "DisableNext",
// "HideSeeAll").

#include "DeclarativeUI/Signals.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class GridSignals
{
public:
    /** `selectedNames` answers the grid's selected names joined by "," (the
        "SelectedNames" text), asked only while that signal is connected. */
    explicit GridSignals(std::function<std::string()> selectedNames) : mSelectedNames(std::move(selectedNames)) {}

    /** Registers a signal of the grid's on `host`; false for a name that is
        not one of them. */
    bool Register(const std::string& name, DeclarativeUI::Signals& host);
    bool IsRegistered(const std::string& name) const { return mRegistered.count(name) != 0; }

    void EmitInt(const char* name, int value);
    void EmitText(const char* name, const std::string& text);
    void EmitVoid(const char* name);
    void EmitAddOrRemoveNames(const std::string& name, bool on);
    /** "SelectedNames" with the grid's current selection. */
    void EmitSelectedNames();

private:
    std::function<std::string()> mSelectedNames;
    DeclarativeUI::SignalOf<void(const std::string&, int)> mAddOrRemoveNames;
    std::map<std::string, DeclarativeUI::SignalOf<void(const std::string&)>> mText;
    std::map<std::string, DeclarativeUI::SignalOf<void()>> mVoid;
    std::map<std::string, DeclarativeUI::SignalOf<void(int)>> mInt;
    std::set<std::string> mRegistered;
};
} // namespace Quilvane::JuceQuilvaneLib
