#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void UIBuilder::ToggleDebugWindow(bool /*openWidgetEditor*/)
{
}

void UIBuilder::OpenDebugWindow(bool /*openWidgetEditor*/)
{
}

void UIBuilder::SetDebugListener(ISmartComponentListener* listener)
{
    mDebugListener = listener;
}

void UIBuilder::SetTutoEditorListener(ISmartComponentListener* listener)
{
    mTutoEditorListener = listener;
}

void UIBuilder::CloseDebugWindow()
{
    mDebugWindow.reset();
}

bool UIBuilder::HasModeFile(const std::string& /*mode*/)
{
    return false;
}

void UIBuilder::OpenAboutBox()
{
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
