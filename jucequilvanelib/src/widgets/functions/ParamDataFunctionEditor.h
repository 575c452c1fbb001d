#pragma once
// The function editor whose whole point list lives in one data parameter: a
// block of a count and up to 72 (x, y, tension) records of little-endian
// floats. A gesture commits one copy of the block; a change of the parameter
// (automation, preset, undo) rebuilds the points. A block whose count or
// length does not fit is refused: the default points load and the refusal is
// logged once.

#include "widgets/functions/FunctionEditor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class ParamDataFunctionEditor : public FunctionEditor
{
public:
    static constexpr std::size_t kFunctionData = kRoleCount;
    static constexpr std::uint32_t kMaxPoints = 72;
    static constexpr std::size_t kRecordSize = 12;
    static constexpr std::size_t kBlockSize = 4 + kMaxPoints * kRecordSize;

    ParamDataFunctionEditor(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);

    /** The "paramdata-functioneditor" creator: throws CException for attributes out of range. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int role) override;
    void UpdateAfterChildrenLoading() override;
    /** The refusals logged so far (one per refused block in a row). */
    int GetRefusedBlocks() const { return mRefusedBlocks; }

protected:
    void StorePoints() override;

private:
    /** Rebuilds the points from the parameter's block. */
    void LoadBlock();

    std::array<std::uint8_t, kBlockSize> mPointData{};
    int mRefusedBlocks = 0;
    bool mLastRefused = false;
    /** Set while the editor's own block goes to the parameter. */
    bool mStoring = false;
};
} // namespace Quilvane::JuceQuilvaneLib
