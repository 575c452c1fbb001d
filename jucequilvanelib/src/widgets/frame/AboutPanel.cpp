#include "widgets/frame/AboutPanel.h"

#include "DeclarativeUI/DeveloperTools.h"

namespace Quilvane::JuceQuilvaneLib
{
AboutPanel::AboutPanel(const std::string& name) : SmartComponent(name)
{
}

void AboutPanel::Show()
{
    setVisible(true);
    toFront(false);
}
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void RegisterAboutPanel(DeveloperTools& tools)
{
    tools.mShowAboutPanel = [](SmartComponent& component) {
        auto* panel = dynamic_cast<AboutPanel*>(&component);
        if (panel == nullptr)
            return false;
        panel->Show();
        return true;
    };
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
