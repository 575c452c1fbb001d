#pragma once
// Actions over one block of parameters ("param" and "multiple_params"
// declarations): A/B comparison of two settings of the block, mini presets
// (a few stored settings of the block), block modifications (reset,
// randomise, offset) and the function generator (a shape drawn into the
// block's values). Every write of the block is one undo step.

#include "actions/ActionSupport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
}

/** "abcomparison": two settings A and B of the block. Selecting the other
    one keeps the current values in the current setting and applies the
    other's; the first time B (or A) is chosen it starts as a copy of
    the other, so that nothing changes then. Optional "button-a" and
    "button-b" select by click and show the choice as their toggle state.
    Slots "SelectA", "SelectB", "Toggle", "Select" (int), "CopyToOther";
    signal "Selected" (int: 0 A, 1 B). */
class ABComparison : public ParamBlockAction
{
public:
    ABComparison(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                 DeclarativeUI::SmartComponent* buttonA, DeclarativeUI::SmartComponent* buttonB);
    ~ABComparison() override;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void Select(int which);
    /** The current values become the other setting's too. */
    void CopyToOther();
    int GetCurrent() const { return mCurrent; }
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void ShowButtons();
    std::vector<float> mSettings[2];
    int mCurrent = 0;
    DeclarativeUI::SmartComponent* mButtons[2];
    DeclarativeUI::SignalOf<void(int)> mSelected;
    ActionSupport::AliveToken<ABComparison> mAlive{this};
};

/** "mini_preset_manager": "count" stored settings of the block (8 when
    absent). With "data-param" (a data parameter) they are kept in it, so
    that they are saved with the preset and come back with it: per slot one
    byte (1 used, 0 empty) and the block's values as 32-bit little-endian
    floats; without it they last while the editor lives. Slots "Store" (int),
    "Recall" (int), "Clear" (int); signals "Stored" (int), "Recalled" (int)
    and "Cleared" (int). A recall of an empty or unknown slot changes nothing. */
class MiniPresetManager : public ParamBlockAction
{
public:
    /** With `hasData`, the last id is the data parameter. */
    MiniPresetManager(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                      int count, bool hasData);
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    bool Store(int slot);
    bool Recall(int slot);
    bool Clear(int slot);
    bool HasPreset(int slot) const;
    int GetCount() const { return static_cast<int>(mPresets.size()); }
    /** The bytes that keep the slots (see the class). */
    std::string Serialize() const;
    /** False (nothing changed) for bytes of another length. */
    bool Deserialize(const std::string& bytes);
    void UpdateViewFromModel(int index) override;

private:
    void Save();
    bool mHasData;
    bool mSaving = false;
    bool Valid(int slot) const { return slot >= 0 && slot < GetCount(); }
    std::vector<std::optional<std::vector<float>>> mPresets;
    DeclarativeUI::SignalOf<void(int)> mStored;
    DeclarativeUI::SignalOf<void(int)> mRecalled;
    DeclarativeUI::SignalOf<void(int)> mCleared;
    ActionSupport::AliveToken<MiniPresetManager> mAlive{this};
};

/** "param_block_modifier": slots "Reset" (each parameter to its default,
    where resetting is allowed), "Randomize" (values spread over 0 .. 1, or
    within "random-depth" of the current values) and "Offset" (double, added
    to every value, kept within 0 .. 1). "transaction_name" names the undo
    step (the action's name when absent). */
class ParamBlockModifier : public ParamBlockAction
{
public:
    ParamBlockModifier(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                       std::string transaction, double randomDepth);
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void Reset();
    void Randomize();
    void Offset(double delta);
    void SetRandomSeed(std::int64_t seed);

private:
    std::string mTransaction;
    double mRandomDepth;
    std::int64_t mSeed;
    bool mSeeded = false;
    ActionSupport::AliveToken<ParamBlockModifier> mAlive{this};
};

/** "function-generator": draws one period of a shape over the block, one
    value per parameter (point i at phase i / N). Slots "Generate" (int
    shape), "Invert" (each v becomes 1 - v), "Reverse" (the points in the
    other order); signal "Generated" (int shape). */
class FunctionGenerator : public ParamBlockAction
{
public:
    enum Shape
    {
        kSine = 0,
        kTriangle,
        kRampUp,
        kRampDown,
        kSquare,
        kFlat,
        kShapeCount
    };
    FunctionGenerator(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids);
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** The shape's value at a phase in 0 .. 1 (0 .. 1); an unknown shape is flat. */
    static float ShapeAt(int shape, double phase);
    /** False for an unknown shape (nothing written). */
    bool Generate(int shape);
    void Invert();
    void Reverse();

private:
    DeclarativeUI::SignalOf<void(int)> mGenerated;
    ActionSupport::AliveToken<FunctionGenerator> mAlive{this};
};

/** Registers "abcomparison", "mini_preset_manager", "param_block_modifier" and "function-generator". */
void RegisterParamBlockActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
