// The sample view family's tags: the sample loader, the sample viewer and its
// bar form, the sample waveform viewer and the sample marker.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/samples/DiscreteSampleViewer.h"
#include "widgets/samples/SampleLoader.h"
#include "widgets/samples/SampleMarker.h"
#include "widgets/samples/SampleViewer.h"
#include "widgets/samples/SampleWaveformViewer.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterSampleViewWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterSampleLoader(registry);
    RegisterSampleViewer(registry);
    RegisterDiscreteSampleViewer(registry);
    RegisterSampleWaveformViewer(registry);
    RegisterSampleMarker(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
