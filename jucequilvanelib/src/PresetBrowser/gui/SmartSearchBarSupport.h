#pragma once
// What the search bar, its suggestion dialog, the chips and the browser's other
// panels share: the browser controller from the editor's preset manager, the browser panel's preset
// result list, and key handlers that never let an exception out.

#include "DeclarativeUI/GuardedCall.h"

#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
}
class IBrowserCore;
class ResultList;

/** The browser controller of the editor's preset manager as its core; throws std::runtime_error
    when the editor's manager is no preset manager or has none. */
IBrowserCore& RequireBrowserCore(DeclarativeUI::IUIPresetManager* presets);

/** The preset result list ("PRL Body") of the controller's browser view; null without one. */
ResultList* FindPresetResultList(const IBrowserCore* controller);

/** Gives the list the keyboard focus and selects its first row, when the controller has rows. */
void FocusFirstRow(IBrowserCore& controller, ResultList& list);

/** Runs a key handler; an exception is logged and the key counts as not handled. */
template <class Work>
bool GuardedKey(const char* what, Work&& work) noexcept
{
    bool handled = false;
    DeclarativeUI::RunGuarded(what, [&] { handled = std::forward<Work>(work)(); });
    return handled;
}
} // namespace Quilvane::JuceQuilvaneLib
