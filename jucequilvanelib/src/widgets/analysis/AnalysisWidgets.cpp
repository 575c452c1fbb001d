// The analysis views' tags: the spectrum and the spectrum with its filter
// curves and control points.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/analysis/EQSpectrum.h"
#include "widgets/analysis/Spectrum.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterAnalysisWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("spectrum", {DeclarativeUI::WidgetRegistry::Adapt(&Spectrum::Create)});
    registry.Register("eq_spectrum", {DeclarativeUI::WidgetRegistry::Adapt(&EQSpectrum::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
