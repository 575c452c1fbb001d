#pragma once
// The rhythmic pattern editor: an on/off pattern of up to 16 steps with a
// length, held in one data parameter ("pattern": 17 bytes, the length, then
// one byte per step, 1 on and 0 off) and a discrete "length" parameter whose
// value texts are the allowed lengths. The steps are the toggle buttons among
// its descendants (depth-first, in child order); it draws nothing itself.
// Changes of the parameters (preset loads, automation, restores) are only
// shown (a new length enables the steps within it); the pattern is written
// only when the user toggles a step within its length.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
struct ParametersAttributes;
class SShared;
} // namespace DeclarativeUI
class Button;

class RhythmicPatternEditor : public DeclarativeUI::SmartComponent,
                              public DeclarativeUI::IViewControlledWithParamList,
                              public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::size_t kSteps = 16;
    static constexpr std::size_t kPatternBytes = kSteps + 1;
    enum Role : std::size_t
    {
        kPattern = 0,
        kLength = 1
    };

    /** "rhythmic-pattern-editor": its "param" declarations ("pattern", "length"). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Throws CException when "pattern" is missing or holds no data, when
        "length" is not discrete or a length text is not a whole number. */
    RhythmicPatternEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParametersAttributes& declared,
                          const std::vector<std::string>& roles = DefaultRoles());
    ~RhythmicPatternEditor() override;

    static const std::vector<std::string>& DefaultRoles();

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::array<std::uint8_t, kPatternBytes>& GetPattern() const { return mPattern; }
    const std::vector<std::uint8_t>& GetLengthValues() const { return mLengthValues; }
    const std::vector<Button*>& GetStepButtons() const { return mStepButtons; }

protected:
    /** The pattern's 17 bytes to "pattern" (no notice back to this editor). */
    void StorePattern();
    /** Enables the step buttons within the pattern's length, the others not. */
    void ShowLength();
    /** The pattern's length, byte 0. */
    std::uint8_t PatternLength() const { return mPattern[0]; }

    std::array<std::uint8_t, kPatternBytes> mPattern{};

private:
    std::vector<Button*> mStepButtons;
    std::vector<std::uint8_t> mLengthValues;
};
} // namespace Quilvane::JuceQuilvaneLib
