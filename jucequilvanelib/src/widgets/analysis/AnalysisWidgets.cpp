// The analysis views' tags: the spectrum and the spectrum with its filter
// curves and control points, the feedback and stream tracers, the envelope
// follower's view, the histogram and the circular band view.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/analysis/CircularBandsViewer.h"
#include "widgets/analysis/EQSpectrum.h"
#include "widgets/analysis/EnvFollowerVisualizer.h"
#include "widgets/analysis/FeedbackTracer.h"
#include "widgets/analysis/Histogram.h"
#include "widgets/analysis/Spectrum.h"
#include "widgets/analysis/StreamFeedbackTracer.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterAnalysisWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("spectrum", {DeclarativeUI::WidgetRegistry::Adapt(&Spectrum::Create)});
    registry.Register("eq_spectrum", {DeclarativeUI::WidgetRegistry::Adapt(&EQSpectrum::Create)});
    registry.Register("feedbacktracer", {DeclarativeUI::WidgetRegistry::Adapt(&FeedbackTracer::Create)});
    registry.Register("histogram", {DeclarativeUI::WidgetRegistry::Adapt(&Histogram::Create)});
    registry.Register("streamfeedbacktracer", {DeclarativeUI::WidgetRegistry::Adapt(&StreamFeedbackTracer::Create)});
    registry.Register("env-follower-visualizer",
                      {DeclarativeUI::WidgetRegistry::Adapt(&EnvFollowerVisualizer::Create)});
    registry.Register("circular-bands-view", {DeclarativeUI::WidgetRegistry::Adapt(&CircularBandsViewer::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
