// The filter grid's signals, registered on the grid as the GUI XML connects them.

#include "PresetBrowser/gui/GridSignals.h"

#include <algorithm>
#include <iterator>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kGridTextSignals[] = {"SelectedNames", "ElementClickedString", "UpdateListenersColor",
                                            "ComponentChanged"};
constexpr const char* kGridVoidSignals[] = {"ElementClicked", "LastAdditionalElementClicked", "Reorganized"};
constexpr const char* kGridIntSignals[] = {"IsEmpty", "DisablePrevious", "DisableNext", "HideSeeAll"};
} // namespace

bool GridSignals::Register(const std::string& name, DeclarativeUI::Signals& host)
{
    using namespace DeclarativeUI;
    const auto known = [&](const auto& names) {
        return std::any_of(std::begin(names), std::end(names),
                           [&](const char* candidate) { return name == candidate; });
    };
    if (name == "AddOrRemoveNames")
        host.RegisterSignal(name, e_void_string_int, &mAddOrRemoveNames);
    else if (known(kGridTextSignals))
        host.RegisterSignal(name, e_void_string, &mText[name]);
    else if (known(kGridVoidSignals))
        host.RegisterSignal(name, e_void_void, &mVoid[name]);
    else if (known(kGridIntSignals))
        host.RegisterSignal(name, e_void_int, &mInt[name]);
    else
        return false;
    mRegistered.insert(name);
    return true;
}

void GridSignals::EmitInt(const char* name, int value)
{
    if (IsRegistered(name))
        mInt[name](value);
}

void GridSignals::EmitText(const char* name, const std::string& text)
{
    if (IsRegistered(name))
        mText[name](text);
}

void GridSignals::EmitVoid(const char* name)
{
    if (IsRegistered(name))
        mVoid[name]();
}

void GridSignals::EmitAddOrRemoveNames(const std::string& name, bool on)
{
    if (IsRegistered("AddOrRemoveNames"))
        mAddOrRemoveNames(name, on ? 1 : 0);
}

void GridSignals::EmitSelectedNames()
{
    if (IsRegistered("SelectedNames") && mSelectedNames)
        EmitText("SelectedNames", mSelectedNames());
}
} // namespace Quilvane::JuceQuilvaneLib
