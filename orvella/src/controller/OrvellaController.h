#pragma once
// The product's controller: the wrapper's base controller with the product's
// editor builder and its hooks (OrvellaProductHooks: preset browser
// controller, the release-link action of the actions XML, preset converter),
// and the modulators' smoothing units that follow their switches.

#include "VST3/BaseController.h"

#include <memory>
#include <vector>

namespace Quilvane::Vornak
{
class SmoothUnitFollower;

class OrvellaController : public WrapperLib::BaseController
{
public:
    OrvellaController();
    ~OrvellaController() override;

    /** The base's, then each modulator's smoothing takes the unit its switch sets
        (see SmoothUnitFollower). */
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    /** The followers go before the parameters they listen to. */
    Steinberg::tresult PLUGIN_API terminate() override;

    /** Builds the product's editor builder for a slot: slot 0's over the editor's root
        view, a part's over the part's own view. */
    void CreateUIBuilder(std::int32_t slot, const std::string& name,
                         JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) override;
    /** The product's builder for a slot over the root, handed to the caller. */
    std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::UIBuilder>
    NewEditorUIBuilder(std::int32_t slot, JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) override;

private:
    /** Asks the host to read the parameters' texts and units again (not while loading). */
    void RefreshHostTexts();

    std::vector<std::unique_ptr<SmoothUnitFollower>> mSmoothUnits;
};
} // namespace Quilvane::Vornak
