#pragma once
// The face of the window resizer buttons that the UI builder tells after each
// resolution change: a button that is switched on adds its extra size, scaled
// by the new user-interface scale, to the root's size again.

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class IWindowResizer
{
public:
    virtual ~IWindowResizer() = default;
    /** The GUI resolution changed (message thread). */
    virtual void OnResolutionChanged() = 0;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
