#include "widgets/modulation/ModulationSlotsParamController.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"

#include "CException.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kNoModulation = 0.5f;

/** Whether the declarations are the layout with activation parameters;
    CException when they are neither layout. */
bool HasActivations(const DeclarativeUI::ParametersAttributes& declared, std::uint32_t nbDest, std::uint32_t nbSrc)
{
    const std::uint64_t count = declared.mParamIds.size();
    const std::uint64_t with = static_cast<std::uint64_t>(nbSrc) + 3ull * nbDest;
    const std::uint64_t without = 2ull * nbDest;
    if (count == with)
        return true;
    if (count != without)
        QUILVANE_THROW("[ModulationSlotsParamController] Must declare " + std::to_string(without) + " or  " +
                       std::to_string(with) + " param ids");
    return false;
}

/** The kinds of a slot's parameters, in their order. */
std::vector<std::string> SlotKinds(bool activations, bool internal)
{
    if (internal)
        return activations ? std::vector<std::string>{"amount", "src", "bypass"}
                           : std::vector<std::string>{"amount", "src"};
    return activations ? std::vector<std::string>{"amount-first", "src-first", "activated-first"}
                       : std::vector<std::string>{"amount-first", "src-first"};
}

/** The names the layout expects, the derived slots' after the declared ones. */
std::vector<std::string> ExpectedNames(bool activations, std::uint32_t nbDest, std::uint32_t nbSrc,
                                       std::uint32_t srcLimit)
{
    std::vector<std::string> names;
    if (activations)
        for (std::uint32_t k = 0; k < nbSrc; ++k)
            names.push_back("src" + std::to_string(k) + "-activated");
    for (std::uint32_t d = 0; d < nbDest; ++d)
        for (const std::string& kind : SlotKinds(activations, false))
            names.push_back("dest" + std::to_string(d) + "-" + kind);
    for (std::uint32_t s = 1; s < srcLimit; ++s)
        for (std::uint32_t d = 0; d < nbDest; ++d)
            for (const std::string& kind : SlotKinds(activations, true))
                names.push_back("dest" + std::to_string(d) + "-INTERNAL-" + kind + "-" + std::to_string(s));
    return names;
}

/** The declarations with the derived slots appended under their internal names. */
DeclarativeUI::ParametersAttributes WithDerivedSlots(const DeclarativeUI::ParametersAttributes& declared,
                                                     std::uint32_t nbDest, std::uint32_t nbSrc, std::uint32_t srcLimit)
{
    const bool activations = HasActivations(declared, nbDest, nbSrc);
    DeclarativeUI::ParametersAttributes all = declared;
    all.mParamTitles.resize(declared.mParamIds.size());
    const std::size_t perSlot = activations ? 3 : 2;
    const std::size_t first = activations ? nbSrc : 0;
    const std::vector<std::string> kinds = SlotKinds(activations, true);
    for (std::uint32_t s = 1; s < srcLimit; ++s)
        for (std::uint32_t d = 0; d < nbDest; ++d)
            for (std::size_t k = 0; k < perSlot; ++k)
            {
                const int base = declared.mParamIds[first + perSlot * d + k];
                all.mParamIds.push_back(base == DeclarativeUI::kNoParamId
                                            ? DeclarativeUI::kNoParamId
                                            : static_cast<int>(static_cast<unsigned>(base) + s));
                all.mParamTitles.push_back("dest" + std::to_string(d) + "-INTERNAL-" + kinds[k] + "-" +
                                           std::to_string(s));
            }
    return all;
}
} // namespace

ModulationSlotsParamController::ModulationSlotsParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                                               DeclarativeUI::SmartComponent* owner,
                                                               const DeclarativeUI::ParametersAttributes& declared,
                                                               std::uint32_t nbDest, std::uint32_t nbSrc,
                                                               std::uint32_t srcLimit)
    : IViewControlledWithParamList(generator, WithDerivedSlots(declared, nbDest, nbSrc, srcLimit),
                                   ExpectedNames(HasActivations(declared, nbDest, nbSrc), nbDest, nbSrc, srcLimit),
                                   owner),
      mSlotNbDest(nbDest), mSlotNbSrc(nbSrc), mSlotLimit(srcLimit),
      mHasActivationParams(HasActivations(declared, nbDest, nbSrc))
{
    const std::size_t required = mHasActivationParams ? nbSrc + 3ull * nbDest : 2ull * nbDest;
    const std::string name = owner != nullptr ? owner->GetName() : std::string();
    for (std::size_t position = 0; position < required; ++position)
        RequireParameter(name, position);
}

ModulationSlotsParamController::~ModulationSlotsParamController() = default;

std::size_t ModulationSlotsParamController::SlotEntry(std::uint32_t slot, std::uint32_t dest) const
{
    const std::size_t p = static_cast<std::size_t>(slot) * mSlotNbDest + dest;
    return mHasActivationParams ? mSlotNbSrc + 3 * p : 2 * p;
}

int ModulationSlotsParamController::AmountParamId(std::uint32_t slot, std::uint32_t dest) const
{
    return GetRoleParamId(SlotEntry(slot, dest));
}

int ModulationSlotsParamController::SourceParamId(std::uint32_t slot, std::uint32_t dest) const
{
    return GetRoleParamId(SlotEntry(slot, dest) + 1);
}

int ModulationSlotsParamController::SwitchParamId(std::uint32_t slot, std::uint32_t dest) const
{
    return mHasActivationParams ? GetRoleParamId(SlotEntry(slot, dest) + 2) : -1;
}

int ModulationSlotsParamController::SourceActivationParamId(std::uint32_t src) const
{
    return mHasActivationParams && src < mSlotNbSrc ? GetRoleParamId(src) : -1;
}

float ModulationSlotsParamController::ReadEntry(std::size_t entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? controller->GetNormalizedValue() : kNoModulation;
}

void ModulationSlotsParamController::WriteEntry(std::size_t entry, float value)
{
    if (DeclarativeUI::IParameterController* controller = GetParamController(entry))
    {
        controller->BeginEdit();
        controller->PerformEdit(value);
        controller->EndEdit();
    }
}

int ModulationSlotsParamController::SelectedSource(std::uint32_t slot, std::uint32_t dest) const
{
    const DeclarativeUI::IParameterController* selector = GetParamController(SlotEntry(slot, dest) + 1);
    return selector != nullptr ? selector->GetDiscreteIndex() : 0;
}

bool ModulationSlotsParamController::IsSlotInUse(std::uint32_t slot, std::uint32_t dest) const
{
    if (SelectedSource(slot, dest) == 0)
        return false;
    const float amount = ReadEntry(SlotEntry(slot, dest));
    return !std::isnan(amount) && amount != kNoModulation;
}

void ModulationSlotsParamController::WriteSource(std::uint32_t slot, std::uint32_t dest, int src)
{
    const float selector =
        src < 0 || mSlotNbSrc == 0 ? 0.0f : static_cast<float>(src + 1) / static_cast<float>(mSlotNbSrc);
    WriteEntry(SlotEntry(slot, dest) + 1, selector);
}

void ModulationSlotsParamController::WriteAmount(std::uint32_t slot, std::uint32_t dest, float amount)
{
    WriteEntry(SlotEntry(slot, dest), amount);
}

bool ModulationSlotsParamController::FindAmount(int amountParamId, std::uint32_t& slot, std::uint32_t& dest) const
{
    for (std::uint32_t s = 0; s < mSlotLimit; ++s)
        for (std::uint32_t d = 0; d < mSlotNbDest; ++d)
            if (AmountParamId(s, d) == amountParamId)
            {
                slot = s;
                dest = d;
                return true;
            }
    return false;
}

const std::vector<ModulationSlotsParamController::ActiveSlot>& ModulationSlotsParamController::FindActiveSlots()
{
    mActiveSlots.clear();
    for (std::uint32_t d = 0; d < mSlotNbDest; ++d)
        for (std::uint32_t s = 0; s < mSlotLimit; ++s)
            if (IsSlotInUse(s, d))
                mActiveSlots.push_back(
                    {SelectedSource(s, d) - 1, static_cast<std::int32_t>(d), static_cast<std::int32_t>(s)});
    return mActiveSlots;
}
} // namespace Quilvane::JuceQuilvaneLib
