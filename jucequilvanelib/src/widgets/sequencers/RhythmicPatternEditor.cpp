#include "widgets/sequencers/RhythmicPatternEditor.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "widgets/buttons/Button.h"

#include "CException.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kRhythmSource = "RhythmicPatternEditor";

void CollectStepButtons(const DeclarativeUI::SmartComponent& parent, std::vector<Button*>& buttons)
{
    for (const DeclarativeUI::SmartComponent::ChildEntry& entry : parent.GetChildEntries())
    {
        if (auto* button = dynamic_cast<Button*>(entry.mComponent))
            buttons.push_back(button);
        if (const auto* child = dynamic_cast<const DeclarativeUI::SmartComponent*>(entry.mComponent))
            CollectStepButtons(*child, buttons);
    }
}

/** A whole decimal number of 0 to 255 (a sign allowed), or -1. */
int ParseAllowedLength(const std::string& text)
{
    if (text.empty())
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 0 || value > 255)
        return -1;
    return static_cast<int>(value);
}
} // namespace

const std::vector<std::string>& RhythmicPatternEditor::DefaultRoles()
{
    static const std::vector<std::string> roles = {"pattern", "length"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent> RhythmicPatternEditor::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    return std::make_unique<RhythmicPatternEditor>(name, shared.mParamGenerator, declared);
}

RhythmicPatternEditor::RhythmicPatternEditor(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParametersAttributes& declared,
                                             const std::vector<std::string>& roles)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, roles, this),
      ISmartComponentListener(name + "_Listener")
{
    RequireParameter(name, kPattern);
    const DeclarativeUI::IParameterController* pattern = GetParamController(kPattern);
    if (pattern == nullptr || !pattern->IsData())
        throw CException("[RhythmicPatternEditor] " + name + ": needs to have a data parameter", kRhythmSource,
                         __LINE__);
    const DeclarativeUI::IParameterController* length = GetParamController(kLength);
    if (length == nullptr || length->GetNbDiscreteValues() < 1)
        throw CException("[RhythmicPatternEditor] " + name +
                             ": needs to have a discrete parameter for the pattern length",
                         kRhythmSource, __LINE__);
    for (const std::string& text : length->GetValueNames())
    {
        const int value = ParseAllowedLength(text);
        if (value < 0)
            throw CException("[RhythmicPatternEditor] " + name +
                                 ": the length parameter must have integer discrete values",
                             kRhythmSource, __LINE__);
        mLengthValues.push_back(static_cast<std::uint8_t>(value));
    }
}

RhythmicPatternEditor::~RhythmicPatternEditor()
{
    for (Button* button : mStepButtons)
        if (button != nullptr)
            button->RemoveListener(this);
}

void RhythmicPatternEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mStepButtons.clear();
    CollectStepButtons(*this, mStepButtons);
    for (Button* button : mStepButtons)
        button->AddListener(this);
}

void RhythmicPatternEditor::StorePattern()
{
    if (DeclarativeUI::IParameterController* pattern = GetParamController(kPattern))
        pattern->SetData(std::string(reinterpret_cast<const char*>(mPattern.data()), mPattern.size()), false);
}

void RhythmicPatternEditor::ShowLength()
{
    for (std::size_t i = 0; i < mStepButtons.size(); ++i)
        if (mStepButtons[i] != nullptr)
            mStepButtons[i]->setEnabled(i < PatternLength());
}

void RhythmicPatternEditor::OnClick(DeclarativeUI::SmartComponent* component)
{
    DeclarativeUI::RunGuarded("RhythmicPatternEditor click", [this, component] {
        const auto found = std::find(mStepButtons.begin(), mStepButtons.end(), component);
        if (found == mStepButtons.end() || *found == nullptr)
            return;
        const auto step = static_cast<std::size_t>(found - mStepButtons.begin());
        // The pattern holds 16 steps: buttons past them are no steps.
        if (step >= kSteps)
            return;
        mPattern[1 + step] = (*found)->GetToggleState() ? 1 : 0;
        if (step < PatternLength())
            StorePattern();
    });
}

void RhythmicPatternEditor::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("RhythmicPatternEditor parameter change", [this, index] {
        if (index == static_cast<int>(kPattern))
        {
            const DeclarativeUI::IParameterController* controller = GetParamController(kPattern);
            if (controller == nullptr)
                return;
            // A block longer than the record gives its first 17 bytes; a
            // shorter one leaves the bytes past it as they were.
            const std::string block = controller->GetDataAsString();
            const std::size_t copied = std::min(block.size(), mPattern.size());
            std::copy_n(block.begin(), copied, mPattern.begin());
            const std::size_t steps = copied > 0 ? copied - 1 : 0;
            for (std::size_t i = 0; i < steps && i < mStepButtons.size(); ++i)
                if (mStepButtons[i] != nullptr)
                    mStepButtons[i]->SetToggleState(mPattern[1 + i] == 1);
        }
        else if (index == static_cast<int>(kLength))
        {
            const DeclarativeUI::IParameterController* length = GetParamController(kLength);
            if (length == nullptr)
                return;
            const int item = length->GetDiscreteIndex();
            // An item past the allowed lengths chooses none.
            if (item < 0 || static_cast<std::size_t>(item) >= mLengthValues.size())
                return;
            const std::uint8_t chosen = mLengthValues[static_cast<std::size_t>(item)];
            if (chosen == PatternLength())
                return;
            // Shown only: the pattern is stored with the next step the user toggles.
            mPattern[0] = chosen;
            ShowLength();
        }
    });
}

void RhythmicPatternEditor::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    for (Button*& button : mStepButtons)
        if (static_cast<DeclarativeUI::SmartComponent*>(button) == component)
            button = nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib
