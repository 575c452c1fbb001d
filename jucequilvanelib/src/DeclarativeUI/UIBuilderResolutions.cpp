#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
// The resolutions element is read with the editor's root view and sizes.
void UIBuilder::BuildResolutionsNode(Node* /*resolutions*/)
{
}

void UIBuilder::SetResolution(const std::string& name)
{
    mCurrentResolution = name;
}

void UIBuilder::UpdateRootCompSize()
{
}

void UIBuilder::UpdateImageSet()
{
}

void UIBuilder::FitResolutionToDisplay()
{
}

void UIBuilder::ChooseResolutionForArea(int /*width*/, int /*height*/, float /*scale*/)
{
}

bool UIBuilder::NextResolution()
{
    return false;
}

bool UIBuilder::PreviousResolution()
{
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
