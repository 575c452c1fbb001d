#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
std::pair<bool, std::int64_t> UIBuilder::BuildConstantsAndMacrosNode(Node* /*constants*/, bool /*definePredefined*/)
{
    return {true, 0};
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
