#pragma once
// The name of the chord the chord keys make. The keys are two octaves and a
// note (25 switches), named as if the played note were C: the view names the
// chord of the keys that are down the same way ("C maj7", "A min/C"), or
// lists their notes when they make no chord it knows.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class ChordNameView : public DrawnSmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** The keys, C to the C two octaves above. */
    static constexpr std::size_t kKeys = 25;
    /** "key1" to "key25". */
    static const std::vector<std::string>& ExpectedParams();

    /** The keys' switches ("key1" ... "key25"); the text's look is the drawable's. */
    static std::unique_ptr<ChordNameView> CreateFromXml(const rapidxml::xml_node<>* element, const std::string& name,
                                                        DeclarativeUI::SShared& shared);

    ChordNameView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<unsigned>& paramIds);
    ~ChordNameView() override;

    /** The chord's name of the keys (each an offset in semitones from the played C,
        0 to 24): "C maj7", "A min/C" (its lowest key not its root), "C E F#" for
        notes that make no chord named here, "No keys" for none. */
    static std::string NameOf(const std::vector<int>& keys);

    void UpdateViewFromModel(int index) override;
    void paint(juce::Graphics& g) override;
    /** The name shown. */
    std::string GetText() const override { return mText; }

private:
    std::string mText;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
