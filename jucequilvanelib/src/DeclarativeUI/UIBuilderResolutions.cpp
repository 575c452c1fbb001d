#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
// The resolutions element is read with the editor's root view and sizes.
void UIBuilder::BuildResolutionsNode(Node* /*resolutions*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
