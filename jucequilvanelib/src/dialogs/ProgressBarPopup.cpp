#include "dialogs/ProgressBarPopup.h"

#include "widgets/text/PopupControls.h"

namespace Quilvane::JuceQuilvaneLib
{
ProgressBarPopup::ProgressBarPopup(const std::string& name) : TopLevelMessagePopup(name, kDarkeningParent)
{
}

void ProgressBarPopup::UpdateAfterChildrenLoading()
{
    TopLevelMessagePopup::UpdateAfterChildrenLoading();
    mProgressBar = &FindMandatoryChild<IStatusBar>(
        GetName() + " ProgressBar", "Missing mandatory ProgressBar in ProgressBarPopup", __FILE__, __LINE__);
    SetButton(
        0, "Cancel", [this] { return Cancel(); }, true, false);
}

bool ProgressBarPopup::Cancel()
{
    mCancelled = true;
    if (mCancelCallback)
        mCancelCallback();
    Hide();
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
