// The filter-response screens' tags (the lo-fi effect's among them), the
// multiband EQ, and the distortion's and reverb's small screens.

#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/filterscreens/DistortionScreen.h"
#include "widgets/filterscreens/FilterModelScreens.h"
#include "widgets/filterscreens/LoFiFilterScreen.h"
#include "widgets/filterscreens/MultiBandEQ.h"
#include "widgets/filterscreens/MultiModeBiquadScreen.h"
#include "widgets/filterscreens/ReverbScreen.h"

namespace Quilvane::JuceQuilvaneLib
{
void RegisterFilterScreenWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("filterscreen_multimode", {WidgetRegistry::Adapt(&MultiModeBiquadScreen::Create)});
    registry.Register("filterscreen_sem", {WidgetRegistry::Adapt(&SemFilterScreen::Create)});
    registry.Register("filterscreen_surgeon", {WidgetRegistry::Adapt(&SurgeonFilterScreen::Create)});
    registry.Register("filterscreen_ms20", {WidgetRegistry::Adapt(&MS20FilterScreen::Create)});
    registry.Register("filterscreen_cluster", {WidgetRegistry::Adapt(&ClusterFilterScreen::Create)});
    registry.Register("filterscreen_comb", {WidgetRegistry::Adapt(&CombFilterScreen::Create)});
    registry.Register("filterscreen_phaser", {WidgetRegistry::Adapt(&PhaserFilterScreen::Create)});
    registry.Register("filterscreen_formant", {WidgetRegistry::Adapt(&FormantFilterScreen::Create)});
    registry.Register("filterscreen_lofi", {WidgetRegistry::Adapt(&LoFiFilterScreen::Create)});
    registry.Register("multibandeq", {WidgetRegistry::Adapt(&MultiBandEQ::Create)});
    registry.Register("distortion-screen", {WidgetRegistry::Adapt(&DistortionScreen::Create)});
    registry.Register("reverb-screen", {WidgetRegistry::Adapt(&ReverbScreen::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
