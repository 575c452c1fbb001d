#include "actions/ParamBlockActions.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "widgets/buttons/common/ButtonBase.h"

#include "CLog.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

// ---------------------------------------------------------------- A/B comparison

ABComparison::ABComparison(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids,
                           ui::SmartComponent* buttonA, ui::SmartComponent* buttonB)
    : ParamBlockAction(name, shared, ids), mButtons{buttonA, buttonB}
{
    RegisterSignal("Selected", ui::e_void_int, &mSelected);
    RegisterSlot("SelectA", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ABComparison& self) { self.Select(0); })));
    RegisterSlot("SelectB", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ABComparison& self) { self.Select(1); })));
    RegisterSlot("Toggle", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ABComparison& self) { self.Select(1 - self.mCurrent); })));
    RegisterSlot("Select", ui::e_void_int,
                 ui::SlotFunction<void(int)>(mAlive.Guard([](ABComparison& self, int which) { self.Select(which); })));
    RegisterSlot("CopyToOther", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ABComparison& self) { self.CopyToOther(); })));
    for (ui::SmartComponent* button : mButtons)
        if (button != nullptr)
            button->AddListener(this);
    ShowButtons();
}

ABComparison::~ABComparison()
{
    for (ui::SmartComponent* button : mButtons)
        if (button != nullptr)
            button->RemoveListener(this);
}

ui::ISmartComponentListener* ABComparison::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    const auto ids = ActionSupport::RequiredParams(element, name, shared);
    return new ABComparison(name, shared, ids, ActionSupport::OptionalComponent(element, "button-a", name, shared),
                            ActionSupport::OptionalComponent(element, "button-b", name, shared));
}

void ABComparison::Select(int which)
{
    if ((which != 0 && which != 1) || which == mCurrent)
    {
        ShowButtons(); // a click on the chosen button leaves it chosen
        return;
    }
    mSettings[mCurrent] = ReadBlock();
    mCurrent = which;
    // A setting never chosen before starts as a copy of the other: nothing changes yet.
    if (mSettings[mCurrent].empty())
        mSettings[mCurrent] = mSettings[1 - mCurrent];
    else
        WriteBlock(mSettings[mCurrent], mName + (mCurrent == 0 ? " A" : " B"));
    ShowButtons();
    mSelected(mCurrent);
}

void ABComparison::CopyToOther()
{
    mSettings[1 - mCurrent] = ReadBlock();
}

void ABComparison::ShowButtons()
{
    for (int i = 0; i < 2; ++i)
        if (auto* button = dynamic_cast<ButtonBase*>(mButtons[i]))
            button->SetToggleState(i == mCurrent);
}

void ABComparison::OnClick(ui::SmartComponent* component)
{
    for (int i = 0; i < 2; ++i)
        if (component != nullptr && component == mButtons[i])
            Select(i);
}

void ABComparison::OnComponentDeleted(ui::SmartComponent* component)
{
    for (ui::SmartComponent*& button : mButtons)
        if (button == component)
            button = nullptr;
    ISmartComponentListener::OnComponentDeleted(component);
}

// ---------------------------------------------------------------- mini presets

MiniPresetManager::MiniPresetManager(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids,
                                     int count, bool hasData)
    : ParamBlockAction(name, shared, ids, hasData && ids.size() > 1 ? ids.size() - 1 : ids.size()),
      mHasData(hasData && ids.size() > 1), mPresets(static_cast<std::size_t>(std::clamp(count, 1, 128)))
{
    RegisterSignal("Stored", ui::e_void_int, &mStored);
    RegisterSignal("Recalled", ui::e_void_int, &mRecalled);
    RegisterSignal("Cleared", ui::e_void_int, &mCleared);
    RegisterSlot(
        "Store", ui::e_void_int,
        ui::SlotFunction<void(int)>(mAlive.Guard([](MiniPresetManager& self, int slot) { self.Store(slot); })));
    RegisterSlot(
        "Recall", ui::e_void_int,
        ui::SlotFunction<void(int)>(mAlive.Guard([](MiniPresetManager& self, int slot) { self.Recall(slot); })));
    RegisterSlot(
        "Clear", ui::e_void_int,
        ui::SlotFunction<void(int)>(mAlive.Guard([](MiniPresetManager& self, int slot) { self.Clear(slot); })));
    if (mHasData)
        UpdateViewFromModel(static_cast<int>(mBlockSize));
}

ui::ISmartComponentListener* MiniPresetManager::Create(const Node* element, const std::string& name,
                                                       ui::SShared& shared)
{
    auto ids = ActionSupport::RequiredParams(element, name, shared);
    const bool hasData = element->first_attribute("data-param") != nullptr;
    if (hasData)
        ids.push_back(ActionSupport::NamedParam(element, "data-param", name, shared));
    return new MiniPresetManager(name, shared, ids, ActionSupport::Int(element, "count", shared, 8), hasData);
}

bool MiniPresetManager::Store(int slot)
{
    if (!Valid(slot))
        return false;
    mPresets[static_cast<std::size_t>(slot)] = ReadBlock();
    Save();
    mStored(slot);
    return true;
}

bool MiniPresetManager::Recall(int slot)
{
    if (!HasPreset(slot))
        return false;
    WriteBlock(*mPresets[static_cast<std::size_t>(slot)], mName + " " + std::to_string(slot + 1));
    mRecalled(slot);
    return true;
}

bool MiniPresetManager::Clear(int slot)
{
    if (!HasPreset(slot))
        return false;
    mPresets[static_cast<std::size_t>(slot)].reset();
    Save();
    mCleared(slot);
    return true;
}

bool MiniPresetManager::HasPreset(int slot) const
{
    return Valid(slot) && mPresets[static_cast<std::size_t>(slot)].has_value();
}

std::string MiniPresetManager::Serialize() const
{
    std::string bytes;
    bytes.reserve(mPresets.size() * (1 + 4 * mBlockSize));
    for (const auto& preset : mPresets)
    {
        bytes.push_back(preset ? '\1' : '\0');
        for (std::size_t i = 0; i < mBlockSize; ++i)
        {
            const float value = preset && i < preset->size() ? (*preset)[i] : 0.0f;
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<char>((bits >> shift) & 0xFFu));
        }
    }
    return bytes;
}

bool MiniPresetManager::Deserialize(const std::string& bytes)
{
    const std::size_t record = 1 + 4 * mBlockSize;
    if (bytes.size() != mPresets.size() * record)
        return false;
    for (std::size_t slot = 0; slot < mPresets.size(); ++slot)
    {
        const auto* at = reinterpret_cast<const unsigned char*>(bytes.data()) + slot * record;
        if (at[0] == 0)
        {
            mPresets[slot].reset();
            continue;
        }
        std::vector<float> values(mBlockSize);
        for (std::size_t i = 0; i < mBlockSize; ++i)
        {
            std::uint32_t bits = 0;
            for (std::size_t b = 0; b < 4; ++b)
                bits |= static_cast<std::uint32_t>(at[1 + 4 * i + b]) << (8 * b);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            values[i] = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
        }
        mPresets[slot] = std::move(values);
    }
    return true;
}

void MiniPresetManager::Save()
{
    ui::IParameterController* data = mHasData ? GetParamController(mBlockSize) : nullptr;
    if (data == nullptr)
        return;
    mSaving = true;
    data->SetData(Serialize(), true);
    mSaving = false;
}

void MiniPresetManager::UpdateViewFromModel(int index)
{
    if (!mHasData || mSaving || index != static_cast<int>(mBlockSize))
        return;
    const ui::IParameterController* data = GetParamController(mBlockSize);
    if (data == nullptr)
        return;
    const std::string bytes = data->GetDataAsString();
    if (bytes.empty())
    {
        for (auto& preset : mPresets)
            preset.reset(); // a preset without mini presets
        return;
    }
    if (!Deserialize(bytes))
        CLog::LogParts("gui", CLog::kError, "[MiniPresetManager] ", mName, ": stored data of ", bytes.size(),
                       " bytes does not fit ", mPresets.size(), " slots of ", mBlockSize, " values; ignored");
}

// ---------------------------------------------------------------- block modifier

ParamBlockModifier::ParamBlockModifier(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids,
                                       std::string transaction, double randomDepth)
    : ParamBlockAction(name, shared, ids), mTransaction(transaction.empty() ? name : std::move(transaction)),
      mRandomDepth(std::clamp(randomDepth, 0.0, 1.0)), mSeed(0)
{
    RegisterSlot("Reset", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ParamBlockModifier& self) { self.Reset(); })));
    RegisterSlot("Randomize", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ParamBlockModifier& self) { self.Randomize(); })));
    RegisterSlot("Offset", ui::e_void_double,
                 ui::SlotFunction<void(double)>(
                     mAlive.Guard([](ParamBlockModifier& self, double delta) { self.Offset(delta); })));
}

ui::ISmartComponentListener* ParamBlockModifier::Create(const Node* element, const std::string& name,
                                                        ui::SShared& shared)
{
    const auto ids = ActionSupport::RequiredParams(element, name, shared);
    const auto* transaction = element->first_attribute("transaction_name");
    return new ParamBlockModifier(name, shared, ids, transaction != nullptr ? transaction->value() : "",
                                  ActionSupport::Double(element, "random-depth", shared, 1.0));
}

void ParamBlockModifier::Reset()
{
    std::vector<float> values = ReadBlock();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const ui::IParameterController* controller = GetParamController(i))
            if (controller->IsResetAllowed() && controller->HasDefaultValue())
                values[i] = controller->GetDefaultNormalizedValue();
    WriteBlock(values, mTransaction);
}

void ParamBlockModifier::Randomize()
{
    juce::Random random;
    if (mSeeded)
        random.setSeed(mSeed++);
    std::vector<float> values = ReadBlock();
    for (float& value : values)
    {
        const double low = std::max(0.0, value - mRandomDepth);
        const double high = std::min(1.0, value + mRandomDepth);
        value = static_cast<float>(low + (high - low) * random.nextDouble());
    }
    WriteBlock(values, mTransaction);
}

void ParamBlockModifier::Offset(double delta)
{
    std::vector<float> values = ReadBlock();
    for (float& value : values)
        value = static_cast<float>(std::clamp(value + delta, 0.0, 1.0));
    WriteBlock(values, mTransaction);
}

void ParamBlockModifier::SetRandomSeed(std::int64_t seed)
{
    mSeed = seed;
    mSeeded = true;
}

// ---------------------------------------------------------------- function generator

FunctionGenerator::FunctionGenerator(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids)
    : ParamBlockAction(name, shared, ids)
{
    RegisterSignal("Generated", ui::e_void_int, &mGenerated);
    RegisterSlot(
        "Generate", ui::e_void_int,
        ui::SlotFunction<void(int)>(mAlive.Guard([](FunctionGenerator& self, int shape) { self.Generate(shape); })));
    RegisterSlot("Invert", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](FunctionGenerator& self) { self.Invert(); })));
    RegisterSlot("Reverse", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](FunctionGenerator& self) { self.Reverse(); })));
}

ui::ISmartComponentListener* FunctionGenerator::Create(const Node* element, const std::string& name,
                                                       ui::SShared& shared)
{
    return new FunctionGenerator(name, shared, ActionSupport::RequiredParams(element, name, shared));
}

float FunctionGenerator::ShapeAt(int shape, double phase)
{
    phase -= std::floor(phase);
    switch (shape)
    {
    case kSine:
        return static_cast<float>(0.5 + 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * phase));
    case kTriangle:
        return static_cast<float>(phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
    case kRampUp:
        return static_cast<float>(phase);
    case kRampDown:
        return static_cast<float>(1.0 - phase);
    case kSquare:
        return phase < 0.5 ? 1.0f : 0.0f;
    default:
        return 0.5f;
    }
}

bool FunctionGenerator::Generate(int shape)
{
    if (shape < 0 || shape >= kShapeCount)
        return false;
    std::vector<float> values(mBlockSize);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = ShapeAt(shape, static_cast<double>(i) / static_cast<double>(values.size()));
    WriteBlock(values, mName);
    mGenerated(shape);
    return true;
}

void FunctionGenerator::Invert()
{
    std::vector<float> values = ReadBlock();
    for (float& value : values)
        value = 1.0f - value;
    WriteBlock(values, mName);
}

void FunctionGenerator::Reverse()
{
    std::vector<float> values = ReadBlock();
    std::reverse(values.begin(), values.end());
    WriteBlock(values, mName);
}

void RegisterParamBlockActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("abcomparison", &ABComparison::Create);
    factory.RegisterShared("mini_preset_manager", &MiniPresetManager::Create);
    factory.RegisterShared("param_block_modifier", &ParamBlockModifier::Create);
    factory.RegisterShared("function-generator", &FunctionGenerator::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
