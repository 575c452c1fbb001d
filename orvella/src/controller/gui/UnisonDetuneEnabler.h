#pragma once
// Enables the unison detune controls only while the chosen synth engine's
// unison section is in, not in its mode 1, and above its lowest voice count:
// the answer goes out as the signal "EnableUnisonDetune" (1 or 0).

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class UnisonDetuneEnabler : public DeclarativeUI::IViewControlled,
                            public DeclarativeUI::ISmartComponentListener,
                            public DeclarativeUI::Signals
{
public:
    static const std::vector<std::string>& ExpectedParams();

    static std::unique_ptr<UnisonDetuneEnabler> CreateFromXml(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared);

    UnisonDetuneEnabler(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<unsigned>& paramIds);
    ~UnisonDetuneEnabler() override;

    /** Whether the detune controls are enabled now. */
    bool IsEnabled() const;
    /** Emits "EnableUnisonDetune" on every change of a bound parameter. */
    void UpdateViewFromModel(int index) override;
    void OnClick(DeclarativeUI::SmartComponent* /*component*/) override {}
    /** Emits the answer once the GUI and its connections are built, so that
        the widgets it drives start in the state of the parameters. */
    void OnGUIBuilt() override;

    DeclarativeUI::SignalOf<void(int)>& GetEnableSignal() { return mEnable; }

private:
    int IndexOf(std::size_t entry) const;
    float ValueOf(std::size_t entry) const;

    DeclarativeUI::SignalOf<void(int)> mEnable;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
