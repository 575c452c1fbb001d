#pragma once
// The parameter binding of the slots routing model: every destination owns
// "src-limit" slots, each a source selector (index 0: no source, index k:
// source k - 1), a bipolar amount (normalised 0.5: no modulation) and, in the
// layout with activation parameters, a switch; each source then also has an
// activation parameter. The XML declares slot 0 of every destination (and the
// sources' activations); slot s of a destination uses the ids of its slot 0
// plus s, bound under internal names after the declared ones.

#include "DeclarativeUI/IViewControlledWithParamList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ModulationSlotsParamController : public DeclarativeUI::IViewControlledWithParamList
{
public:
    /** A slot that carries a route. */
    struct ActiveSlot
    {
        std::int32_t mSource;
        std::int32_t mDest;
        std::int32_t mSlot;
    };

    /** Binds "src<k>-activated" (k below nbSrc) and per destination i
        "dest<i>-amount-first", "dest<i>-src-first", "dest<i>-activated-first"
        (nbSrc + 3 nbDest declarations), or only the amounts and selectors
        (2 nbDest declarations), then the derived slots. CException for another
        count, an unexpected name or a missing declaration. */
    ModulationSlotsParamController(DeclarativeUI::IParameterControllerGenerator* generator,
                                   DeclarativeUI::SmartComponent* owner,
                                   const DeclarativeUI::ParametersAttributes& declared, std::uint32_t nbDest,
                                   std::uint32_t nbSrc, std::uint32_t srcLimit);
    ~ModulationSlotsParamController() override;

    bool HasActivationParams() const { return mHasActivationParams; }
    /** The ids of slot `slot` of destination `dest` (both in range); the
        switch is -1 without activation parameters. */
    int AmountParamId(std::uint32_t slot, std::uint32_t dest) const;
    int SourceParamId(std::uint32_t slot, std::uint32_t dest) const;
    int SwitchParamId(std::uint32_t slot, std::uint32_t dest) const;
    /** -1 without activation parameters or for a source at or above nbSrc. */
    int SourceActivationParamId(std::uint32_t src) const;

    /** Whether the slot carries a route: its selector names a source and its
        amount is not 0.5 (a value that does not compare counts as 0.5). */
    bool IsSlotInUse(std::uint32_t slot, std::uint32_t dest) const;
    /** The selector's index (0: no source). */
    int SelectedSource(std::uint32_t slot, std::uint32_t dest) const;
    /** One user edit of the slot's selector: source `src` (normalised
        (src + 1) / nbSrc), or none for -1. */
    void WriteSource(std::uint32_t slot, std::uint32_t dest, int src);
    /** One user edit of the slot's amount. */
    void WriteAmount(std::uint32_t slot, std::uint32_t dest, float amount);
    /** Slot and destination of an amount id; false when no slot has it. */
    bool FindAmount(int amountParamId, std::uint32_t& slot, std::uint32_t& dest) const;

    /** Every slot that carries a route, by destination, then slot (a list
        kept from one call to the next). */
    const std::vector<ActiveSlot>& FindActiveSlots();

    std::uint32_t GetSlotNbDest() const { return mSlotNbDest; }
    std::uint32_t GetSlotNbSrc() const { return mSlotNbSrc; }
    std::uint32_t GetSrcLimit() const { return mSlotLimit; }

    /** The editors read the slots when they refresh. */
    void UpdateViewFromModel(int /*index*/) override {}

private:
    /** The entry of a slot's amount; its selector and switch follow it. */
    std::size_t SlotEntry(std::uint32_t slot, std::uint32_t dest) const;
    float ReadEntry(std::size_t entry) const;
    void WriteEntry(std::size_t entry, float value);

    std::uint32_t mSlotNbDest;
    std::uint32_t mSlotNbSrc;
    std::uint32_t mSlotLimit;
    std::vector<ActiveSlot> mActiveSlots;
    bool mHasActivationParams;
};
} // namespace Quilvane::JuceQuilvaneLib
