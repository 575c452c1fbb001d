// The sample view family's tags: the sample loader, the sample viewer and its
// bar form, the sample waveform viewer, the sample marker, the waveform
// display and the organ wave drawer.
// The grain and trance-gate shape screens.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/samples/BrindloWaveDrawer.h"
#include "widgets/samples/DiscreteSampleViewer.h"
#include "widgets/samples/DispersionPanel.h"
#include "widgets/samples/JoystickPath.h"
#include "widgets/samples/GrainShapeScreen.h"
#include "widgets/samples/SampleLoader.h"
#include "widgets/samples/SampleMarker.h"
#include "widgets/samples/SampleViewer.h"
#include "widgets/samples/SampleWaveformViewer.h"
#include "widgets/samples/TranceGateShapeScreen.h"
#include "widgets/samples/WaveformDisplay.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterSampleViewWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    RegisterSampleLoader(registry);
    RegisterSampleViewer(registry);
    RegisterDiscreteSampleViewer(registry);
    RegisterSampleWaveformViewer(registry);
    RegisterSampleMarker(registry);
    RegisterWaveformDisplay(registry);
    RegisterBrindloWaveDrawer(registry);
    RegisterDispersionPanel(registry);
    RegisterJoystickPath(registry);

    // The envelope shape screens.
    RegisterGrainShapeScreen(registry);
    RegisterTranceGateShapeScreen(registry);
}
} // namespace Quilvane::JuceQuilvaneLib
