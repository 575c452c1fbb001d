#include "dialogs/PopupsHelper.h"

#include "dialogs/ProgressBarPopup.h"
#include "dialogs/TextInputPopup.h"

namespace Quilvane::JuceQuilvaneLib
{
TextInputPopup* PopupsHelper::GetTextInputPopup(DeclarativeUI::SmartComponent& root)
{
    return dynamic_cast<TextInputPopup*>(root.FindChild("TextInputPopup", true));
}

ProgressBarPopup* PopupsHelper::GetProgressBarPopup(DeclarativeUI::SmartComponent& root, const std::string& prefix)
{
    return dynamic_cast<ProgressBarPopup*>(root.FindChild(prefix + "ProgressBarPopup", true));
}
} // namespace Quilvane::JuceQuilvaneLib
