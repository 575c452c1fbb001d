#pragma once
// The picture behind the four part places: one of nine, chosen by what each
// layer plays (sample parts, synth parts or both), from the part order and
// the parts' bypass switches.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** The picture key for a part order and the parts' active states (part p
    active when bypassed[p] is false). */
std::string ChooseBackgroundKey(const std::array<std::uint8_t, 4>& order, const std::array<bool, 4>& bypassed);

class VornakBg : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static const std::vector<std::string>& ExpectedParams();
    /** The nine keys and their files, in registration order. */
    static const std::vector<std::pair<std::string, std::string>>& Images();

    /** Throws CException "Background image not existing : <path>" for a
        picture that cannot be loaded. */
    static std::unique_ptr<VornakBg> CreateFromXml(const rapidxml::xml_node<>* element, const std::string& name,
                                                   DeclarativeUI::SShared& shared);

    VornakBg(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<unsigned>& paramIds, std::string resourcesFolder);
    ~VornakBg() override;

    void UpdateViewFromModel(int index) override;
    /** The key of the picture drawn; empty before the first change. */
    const std::string& GetCurrentImageKey() const { return mKey; }
    void paint(juce::Graphics& g) override;

private:
    std::string mResourcesFolder;
    std::array<std::uint8_t, 4> mOrder{0, 1, 2, 3};
    std::string mKey;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
