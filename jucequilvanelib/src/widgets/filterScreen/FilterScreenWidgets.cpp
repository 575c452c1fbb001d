// The filter-response screens' tags (the lo-fi effect's among them), the
// multiband EQ, and the distortion's and reverb's small screens.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/filterScreen/DistortionScreen.h"
#include "widgets/filterScreen/FilterModelScreens.h"
#include "widgets/filterScreen/LoFiFilterScreen.h"
#include "widgets/filterScreen/MultiBandEQ.h"
#include "widgets/filterScreen/MultiModeBiquadScreen.h"
#include "widgets/filterScreen/ReverbScreen.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFilterScreenWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("multimodefilterscreen", {WidgetRegistry::Adapt(&MultiModeBiquadScreen::Create)});
    registry.Register("semfilterscreen", {WidgetRegistry::Adapt(&SemFilterScreen::Create)});
    registry.Register("surgeonfilterscreen", {WidgetRegistry::Adapt(&SurgeonFilterScreen::Create)});
    registry.Register("ms20filterscreen", {WidgetRegistry::Adapt(&MS20FilterScreen::Create)});
    registry.Register("clusterfilterscreen", {WidgetRegistry::Adapt(&ClusterFilterScreen::Create)});
    registry.Register("combfilterscreen", {WidgetRegistry::Adapt(&CombFilterScreen::Create)});
    registry.Register("phaserfilterscreen", {WidgetRegistry::Adapt(&PhaserFilterScreen::Create)});
    registry.Register("formantfilterscreen", {WidgetRegistry::Adapt(&FormantFilterScreen::Create)});
    registry.Register("lofifilterscreen", {WidgetRegistry::Adapt(&LoFiFilterScreen::Create)});
    registry.Register("multibandeq", {WidgetRegistry::Adapt(&MultiBandEQ::Create)});
    registry.Register("distortionscreen", {WidgetRegistry::Adapt(&DistortionScreen::Create)});
    registry.Register("reverbboxscreen", {WidgetRegistry::Adapt(&ReverbScreen::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
