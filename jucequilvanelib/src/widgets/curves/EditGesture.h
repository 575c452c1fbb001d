#pragma once
// The host edit of a drag on a widget bound to several parameters: begin on
// every bound parameter at the press, performs while the button is held, end
// at the release. Outside a drag a write is a whole edit of its own.

#include "DeclarativeUI/IViewControlled.h"

#include <cstddef>

namespace Quilvane::JuceQuilvaneLib
{
class EditGesture
{
public:
    explicit EditGesture(DeclarativeUI::IViewControlled& binding) : mBinding(binding) {}
    ~EditGesture() { End(); }
    EditGesture(const EditGesture&) = delete;
    EditGesture& operator=(const EditGesture&) = delete;

    /** Begins the edit of the first `entries` bound parameters (all by
        default); ends an open one first. */
    void Begin(std::size_t entries = ~std::size_t{0});
    /** Writes one entry: a perform inside the gesture, else a whole edit. */
    void Write(std::size_t entry, float value);
    /** Ends the edits begun; nothing when none is open. */
    void End();
    bool IsOpen() const { return mOpen; }

private:
    DeclarativeUI::IViewControlled& mBinding;
    bool mOpen = false;
    std::size_t mEntries = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
