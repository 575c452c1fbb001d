#include "dialogs/ProgressBarPopup.h"

#include "widgets/PopupControls.h"

namespace Quilvane::JuceQuilvaneLib
{
ProgressBarPopup::ProgressBarPopup(const std::string& name) : TopLevelMessagePopup(name, kDarkeningParent)
{
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ProgressBarPopup::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto popup = std::make_unique<ProgressBarPopup>(name);
    popup->SetSpecificAttributes(element, name, shared);
    return popup;
}

void ProgressBarPopup::UpdateAfterChildrenLoading()
{
    TopLevelMessagePopup::UpdateAfterChildrenLoading();
    mProgressBar = &FindMandatoryChild<IStatusBar>(
        GetName() + " ProgressBar", "Missing mandatory ProgressBar in ProgressBarPopup", __FILE__, __LINE__);
    SetButton(
        0, "Cancel", [this] { return Cancel(); }, true, false);
}

void ProgressBarPopup::OnClick(DeclarativeUI::SmartComponent* component)
{
    ClickButton(component);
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
