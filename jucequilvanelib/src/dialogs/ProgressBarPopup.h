#pragma once
// The progress popup ("progressbar-popup"): a message popup with a progress
// bar (its mandatory child "<name> ProgressBar") and a "Cancel" button. The
// feature that opens it drives the bar, may set a cancel callback, and reads
// whether the user cancelled; the popup never clears that flag itself.

#include "dialogs/TopLevelMessagePopup.h"

#include <functional>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI
class IStatusBar;

class ProgressBarPopup : public TopLevelMessagePopup
{
public:
    explicit ProgressBarPopup(const std::string& name);

    std::string GetTypeName() const override { return "ProgressBarPopup"; }
    /** Finds the progress bar (CException "Missing mandatory ProgressBar in
        ProgressBarPopup") and makes button 0 "Cancel". */
    void UpdateAfterChildrenLoading() override;

    IStatusBar* GetProgressBar() const { return mProgressBar; }
    /** Called when the user cancels, before the popup hides; may be empty. */
    void SetCancelCallback(std::function<void()> callback) { mCancelCallback = std::move(callback); }
    bool IsCancelled() const { return mCancelled; }
    void SetCancelled(bool cancelled) { mCancelled = cancelled; }

private:
    bool Cancel();

    IStatusBar* mProgressBar = nullptr;
    std::function<void()> mCancelCallback;
    bool mCancelled = false;
};
} // namespace Quilvane::JuceQuilvaneLib
