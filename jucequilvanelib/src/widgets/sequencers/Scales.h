#pragma once
// The scale picker: twelve note buttons (C to B), named <name>_C ... <name>_B
// among its descendants, an optional row of twelve weight bars (every SoftBar
// descendant, six values each: weight 1 to 6) and an optional scale-preset
// parameter that chooses one of the built-in scales; its values past the
// scale list (the "Custom" value) choose the user's own scale, a 12-bit
// pitch-class mask held in "user-scale-data" (4096 values). C is always part
// of a scale. The widget draws nothing of its own.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ButtonBase;
class SoftBar;

class Scales : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlledWithParamList,
               public DeclarativeUI::ISmartComponentListener
{
public:
    /** One built-in scale: its pitch classes (bit i: i semitones above C) and
        a weight 1 to 6 per pitch class. */
    struct ScaleDefinition
    {
        std::uint32_t mMask = 0;
        std::array<std::uint8_t, 12> mWeights{};
    };
    enum Role : std::size_t
    {
        kUserScaleData = 0,
        kScalePreset = 1
    };

    /** "C", "C#", ... "B". */
    static const std::array<const char*, 12>& NoteNames();
    /** The 29 built-in scales by name. */
    static const std::unordered_map<std::string, ScaleDefinition>& BuiltInScales();

    /** "scales": the "param" declarations ("user-scale-data", "scale-preset")
        and "scales-to-use" (names separated by ","). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Throws CException when "user-scale-data" is missing or has not 4096
        values, and for a scale name the table does not have. */
    Scales(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           const DeclarativeUI::ParametersAttributes& declared, const std::vector<std::string>& scalesToUse);
    ~Scales() override;

    /** Finds the note buttons and the weight bars (CException when a button
        is missing or the bars are not twelve discrete bars of six values). */
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    /** The mask of the note flags. */
    std::uint32_t GetMask() const;
    const std::vector<ScaleDefinition>& GetScaleList() const { return mScaleList; }
    const std::vector<std::string>& GetScaleNames() const { return mScaleNames; }
    bool HasPresetSelector() const { return GetRoleParamId(kScalePreset) != DeclarativeUI::kNoParamId; }
    ButtonBase* GetNoteButton(std::size_t pitchClass) const { return mNoteButtons[pitchClass]; }
    const std::vector<SoftBar*>& GetWeightSliders() const { return mWeightSliders; }
    std::uint8_t GetRememberedWeight(std::size_t pitchClass) const { return mRememberedWeights[pitchClass]; }

private:
    void WriteUserScale();
    void SetButton(std::size_t pitchClass, bool on);
    int NoteIndexOf(const DeclarativeUI::SmartComponent* component) const;
    int WeightIndexOf(const DeclarativeUI::SmartComponent* component) const;
    void RememberWeight(std::size_t index);
    int PresetIndex() const;

    std::array<ButtonBase*, 12> mNoteButtons{};
    std::vector<SoftBar*> mWeightSliders;
    std::array<bool, 12> mNoteFlags{};
    std::array<std::uint8_t, 12> mRememberedWeights{};
    std::vector<ScaleDefinition> mScaleList;
    std::vector<std::string> mScaleNames;
    float mCustomPresetValue = 1.0f;
    /** The scale choice the widget last heard of (-1: none yet). */
    int mShownPreset = -1;
};
} // namespace Quilvane::JuceQuilvaneLib
