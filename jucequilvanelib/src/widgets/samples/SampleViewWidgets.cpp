// The sample view family's tags: the sample loader.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/samples/SampleLoader.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterSampleViewWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterSampleLoader(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
