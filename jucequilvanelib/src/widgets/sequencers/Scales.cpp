#include "widgets/sequencers/Scales.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/common/ButtonBase.h"
#include "widgets/sliders/views/SoftBar.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kSource = "jucequilvanelib/src/widgets/Scales";
constexpr float kMaskScale = 1.0f / 4095.0f;
constexpr int kWeightValues = 6;

const std::vector<std::string>& Roles()
{
    static const std::vector<std::string> roles = {"user-scale-data", "scale-preset"};
    return roles;
}

Scales::ScaleDefinition Define(std::uint32_t mask, std::array<std::uint8_t, 12> weights)
{
    return Scales::ScaleDefinition{mask, weights};
}

void CollectBars(const DeclarativeUI::SmartComponent& parent, std::vector<SoftBar*>& bars)
{
    for (const DeclarativeUI::SmartComponent::ChildEntry& entry : parent.GetChildEntries())
    {
        if (auto* bar = dynamic_cast<SoftBar*>(entry.mComponent))
            bars.push_back(bar);
        if (const auto* child = dynamic_cast<const DeclarativeUI::SmartComponent*>(entry.mComponent))
            CollectBars(*child, bars);
    }
}
} // namespace

const std::array<const char*, 12>& Scales::NoteNames()
{
    static const std::array<const char*, 12> names = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

const std::unordered_map<std::string, Scales::ScaleDefinition>& Scales::BuiltInScales()
{
    static const std::unordered_map<std::string, ScaleDefinition> table = {
        {"Chromatic", Define(0xFFF, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6})},
        {"Major", Define(0xAB5, {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3})},
        {"Natural Minor", Define(0x5AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 3, 1})},
        {"Harmonic Minor", Define(0x9AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 1, 3})},
        {"Melodic Minor", Define(0xAAD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 3, 1, 3})},
        {"Lydian", Define(0xAD5, {6, 1, 2, 1, 4, 1, 4, 4, 1, 2, 1, 2})},
        {"Mixolydian", Define(0x6B5, {6, 1, 2, 1, 4, 3, 1, 4, 1, 2, 4, 1})},
        {"Dorian", Define(0x6AD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 4, 3, 1})},
        {"Phrygian", Define(0x5AB, {6, 4, 1, 4, 1, 2, 1, 4, 2, 1, 3, 1})},
        {"Locrian", Define(0x56B, {6, 4, 1, 4, 1, 2, 4, 1, 2, 1, 3, 1})},
        {"Major Pentatonic", Define(0x295, {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1})},
        {"Minor Pentatonic", Define(0x4A9, {6, 1, 1, 5, 1, 4, 1, 5, 1, 1, 4, 1})},
        {"Blues", Define(0x4E9, {6, 1, 1, 5, 1, 4, 3, 5, 1, 1, 4, 3})},
        {"Fifth", Define(0x081, {6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1})},
        {"Acid Trap Style", Define(0x5AB, {6, 5, 1, 4, 1, 2, 1, 5, 2, 1, 4, 1})},
        {"Pentacidic", Define(0x4A3, {6, 5, 1, 1, 1, 3, 1, 5, 1, 1, 5, 1})},
        {"All About The Bass", Define(0x5AB, {6, 3, 1, 3, 1, 2, 1, 3, 2, 1, 3, 1})},
        {"Fifth Cruiser", Define(0x5A9, {6, 1, 1, 2, 1, 4, 1, 5, 4, 1, 4, 1})},
        {"Acid Dreams", Define(0x6CD, {6, 1, 2, 2, 1, 1, 2, 3, 1, 2, 5, 1})},
        {"Wonky Acid", Define(0x209, {6, 1, 1, 5, 1, 1, 1, 1, 1, 5, 1, 1})},
        {"Diminished", Define(0x249, {6, 1, 1, 4, 1, 1, 4, 1, 1, 4, 1, 1})},
        {"Desert", Define(0x4B3, {6, 4, 1, 1, 5, 4, 1, 2, 1, 1, 4, 1})},
        {"Maj/Min", Define(0x499, {6, 1, 1, 5, 4, 1, 1, 3, 1, 1, 4, 1})},
        {"BlueAcid", Define(0x6BD, {6, 1, 2, 3, 3, 2, 1, 4, 1, 3, 4, 1})},
        {"Asian Penta", Define(0x295, {6, 1, 6, 1, 5, 1, 1, 5, 1, 5, 1, 1})},
        {"Contrasting Minor", Define(0x5AD, {6, 1, 2, 5, 1, 2, 1, 5, 2, 1, 3, 1})},
        {"Oriental", Define(0x6CD, {6, 1, 4, 2, 1, 1, 2, 4, 1, 4, 2, 1})},
        {"Japanese Thriller", Define(0x18D, {6, 1, 4, 3, 1, 1, 1, 4, 3, 1, 1, 1})},
        {"Swinggity", Define(0x4E9, {6, 1, 1, 5, 1, 4, 5, 4, 1, 1, 2, 1})}};
    return table;
}

std::unique_ptr<DeclarativeUI::SmartComponent> Scales::Create(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    // Split at every "," without trimming; empty pieces name no scale.
    std::vector<std::string> names;
    const std::string list = XMLUtils::GetExpandedAttribute(element, "scales-to-use", shared, "", style);
    std::size_t start = 0;
    while (start <= list.size() && !list.empty())
    {
        const std::size_t comma = list.find(',', start);
        const std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty())
            names.push_back(piece);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return std::make_unique<Scales>(name, shared.mParamGenerator, declared, names);
}

Scales::Scales(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const DeclarativeUI::ParametersAttributes& declared, const std::vector<std::string>& scalesToUse)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, Roles(), this),
      ISmartComponentListener(name)
{
    RequireParameter(name, kUserScaleData);
    const DeclarativeUI::IParameterController* data = GetParamController(kUserScaleData);
    if (data == nullptr || data->GetNbDiscreteValues() != 4096)
        throw CException("[Scales] : ScaleData parameter has not a valid size.", kSource, __LINE__);
    mNoteFlags.fill(true);
    mRememberedWeights.fill(0);
    if (!HasPresetSelector())
        return;
    std::vector<std::string> names = scalesToUse;
    if (names.empty())
        if (const DeclarativeUI::IParameterController* preset = GetParamController(kScalePreset))
            for (const std::string& value : preset->GetValueNames())
                if (value != "Custom")
                    names.push_back(value);
    for (const std::string& scale : names)
    {
        const auto found = BuiltInScales().find(scale);
        if (found == BuiltInScales().end())
            throw CException("[Scales] : Scale " + scale + " does not exist", kSource, __LINE__);
        mScaleList.push_back(found->second);
        mScaleNames.push_back(scale);
    }
}

Scales::~Scales()
{
    for (ButtonBase* button : mNoteButtons)
        if (button != nullptr)
            button->RemoveListener(this);
    for (SoftBar* slider : mWeightSliders)
        slider->RemoveListener(this);
}

void Scales::UpdateAfterChildrenLoading()
{
    for (std::size_t i = 0; i < 12; ++i)
    {
        const std::string childName = SmartComponent::GetName() + "_" + NoteNames()[i];
        auto* button = dynamic_cast<ButtonBase*>(FindChildQuietly(childName, true));
        if (button == nullptr)
            throw CException("[Scales] : component " + childName + " is not a button.", kSource, __LINE__);
        mNoteButtons[i] = button;
        button->AddListener(this);
    }
    CollectBars(*this, mWeightSliders);
    if (!mWeightSliders.empty() && mWeightSliders.size() != 12)
        throw CException("[Scales] : if using weights, 12 weight sliders must be defined", kSource, __LINE__);
    for (SoftBar* slider : mWeightSliders)
    {
        const DeclarativeUI::IParameterController* controller = slider->GetParamController(0);
        if (controller == nullptr || controller->GetNbDiscreteValues() != kWeightValues)
            throw CException("[Scales] : weights sliders must use a discrete parameter with " +
                                 std::to_string(kWeightValues) + " values",
                             kSource, __LINE__);
        slider->AddListener(this);
    }
    UpdateViewFromModel(static_cast<int>(kUserScaleData));
}

std::uint32_t Scales::GetMask() const
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < 12; ++i)
        if (mNoteFlags[i])
            mask |= 1u << i;
    return mask;
}

int Scales::PresetIndex() const
{
    const DeclarativeUI::IParameterController* preset = GetParamController(kScalePreset);
    return preset != nullptr ? preset->GetDiscreteIndex() : -1;
}

void Scales::SetButton(std::size_t pitchClass, bool on)
{
    if (mNoteButtons[pitchClass] != nullptr)
        mNoteButtons[pitchClass]->SetToggleState(on);
}

void Scales::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("Scales parameter change", [this, index] {
        if (index == static_cast<int>(kUserScaleData))
        {
            const DeclarativeUI::IParameterController* data = GetParamController(kUserScaleData);
            const int mask = data != nullptr ? data->GetDiscreteIndex() : 0;
            mNoteFlags[0] = true;
            SetButton(0, true);
            for (std::size_t i = 1; i < 12; ++i)
                mNoteFlags[i] = ((mask >> i) & 1) != 0;
            const int preset = PresetIndex();
            if (!(HasPresetSelector() && preset >= 0 && static_cast<std::size_t>(preset) < mScaleList.size()))
                for (std::size_t i = 1; i < 12; ++i)
                    SetButton(i, mNoteFlags[i]);
        }
        else if (index == static_cast<int>(kScalePreset))
        {
            const int preset = PresetIndex();
            // The weights follow a new choice; the first notice (the editor
            // opening on the choice) and a repeated one leave them as stored.
            const bool chosen = mShownPreset != -1 && preset != mShownPreset;
            mShownPreset = preset;
            if (preset >= 0 && static_cast<std::size_t>(preset) < mScaleList.size())
            {
                const ScaleDefinition& scale = mScaleList[static_cast<std::size_t>(preset)];
                for (std::size_t i = 0; i < 12; ++i)
                    SetButton(i, ((scale.mMask >> i) & 1u) != 0);
                if (chosen)
                    for (std::size_t i = 0; i < mWeightSliders.size(); ++i)
                        mWeightSliders[i]->SetValueFromPosition(static_cast<float>(scale.mWeights[i] - 1) * 0.2f);
            }
            else
            {
                for (std::size_t i = 0; i < 12; ++i)
                    SetButton(i, mNoteFlags[i]);
                const DeclarativeUI::IParameterController* controller = GetParamController(kScalePreset);
                if (chosen && (controller == nullptr || !controller->IsChangeInProgress()))
                    for (std::size_t i = 0; i < mWeightSliders.size(); ++i)
                        mWeightSliders[i]->SetValueFromPosition(static_cast<float>(mRememberedWeights[i]) * 0.2f);
            }
        }
        repaint();
    });
}

int Scales::NoteIndexOf(const DeclarativeUI::SmartComponent* component) const
{
    for (std::size_t i = 0; i < 12; ++i)
        if (mNoteButtons[i] != nullptr && mNoteButtons[i] == component)
            return static_cast<int>(i);
    return -1;
}

int Scales::WeightIndexOf(const DeclarativeUI::SmartComponent* component) const
{
    const auto found = std::find(mWeightSliders.begin(), mWeightSliders.end(), component);
    return found == mWeightSliders.end() ? -1 : static_cast<int>(found - mWeightSliders.begin());
}

void Scales::RememberWeight(std::size_t index)
{
    const SoftBar* slider = mWeightSliders[index];
    const DeclarativeUI::IParameterController* controller = slider->GetParamController(0);
    if (controller == nullptr)
        return;
    const float value = slider->mReverse ? 1.0f - controller->GetNormalizedValue() : controller->GetNormalizedValue();
    mRememberedWeights[index] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(value * 6.0f), 0, 5));
}

void Scales::WriteUserScale()
{
    SetParamValue(kUserScaleData, static_cast<float>(GetMask()) * kMaskScale);
    UpdateViewFromModel(static_cast<int>(kUserScaleData));
}

void Scales::OnClick(DeclarativeUI::SmartComponent* component)
{
    DeclarativeUI::RunGuarded("Scales click", [this, component] {
        const int note = NoteIndexOf(component);
        const int weight = WeightIndexOf(component);
        if (note < 0 && weight < 0)
            return;
        if (note >= 0 && !HasPresetSelector())
        {
            mNoteFlags[static_cast<std::size_t>(note)] = mNoteButtons[static_cast<std::size_t>(note)]->GetToggleState();
            WriteUserScale();
            return;
        }
        if (!HasPresetSelector())
            return;
        SetParamValue(kScalePreset, mCustomPresetValue);
        for (std::size_t i = 0; i < 12; ++i)
            if (mNoteButtons[i] != nullptr)
                mNoteFlags[i] = mNoteButtons[i]->GetToggleState();
        for (std::size_t i = 0; i < mWeightSliders.size(); ++i)
            RememberWeight(i);
        WriteUserScale();
    });
}

void Scales::OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Scales drag", [this, component, &event] {
        const int weight = WeightIndexOf(component);
        if (weight >= 0)
        {
            RememberWeight(static_cast<std::size_t>(weight));
            return;
        }
        const int note = NoteIndexOf(component);
        if (note < 0 || HasPresetSelector())
            return;
        const ButtonBase* source = mNoteButtons[static_cast<std::size_t>(note)];
        const juce::Point<float> point = getLocalPoint(source, event.position);
        auto* under = dynamic_cast<DeclarativeUI::SmartComponent*>(getComponentAt(point.toInt()));
        const int passed = NoteIndexOf(under);
        if (passed < 0 || passed == note)
            return;
        ButtonBase* target = mNoteButtons[static_cast<std::size_t>(passed)];
        if (target->GetToggleState() == source->GetToggleState())
            return;
        mNoteFlags[static_cast<std::size_t>(passed)] = source->GetToggleState();
        WriteUserScale();
    });
}

void Scales::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (NoteIndexOf(component) >= 0)
        mNoteButtons.fill(nullptr);
}
} // namespace Quilvane::JuceQuilvaneLib
