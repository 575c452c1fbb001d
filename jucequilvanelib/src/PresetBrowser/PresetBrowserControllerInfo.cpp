// What the browser's information panel, selectors and save popup read of the
// controller: the product's sound types.

#include "PresetBrowser/PresetBrowserController.h"

#include "InstrumentCatalog/SoundTaxonomy.h"

namespace Quilvane::JuceQuilvaneLib
{
std::vector<std::string> PresetBrowserController::GetSoundTypeNames()
{
    return SoundTaxonomy::GetTypeNames(SoundTaxonomy::ProductFamily());
}
} // namespace Quilvane::JuceQuilvaneLib
