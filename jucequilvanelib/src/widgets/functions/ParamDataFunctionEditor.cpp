#include "widgets/functions/ParamDataFunctionEditor.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"

#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace paramdatafunction
{
std::vector<std::string> Roles()
{
    std::vector<std::string> roles = FunctionEditor::RoleNames();
    roles.push_back("function-data");
    return roles;
}

void PutWord(std::uint8_t* at, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t GetWord(const std::uint8_t* at)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return word;
}

void PutFloat(std::uint8_t* at, float value)
{
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    PutWord(at, word);
}

float GetFloat(const std::uint8_t* at)
{
    const std::uint32_t word = GetWord(at);
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

/** A finite value clamped to [0, 1]; anything else is `fallback`. */
float Unit(float value, float fallback)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : fallback;
}
} // namespace paramdatafunction

ParamDataFunctionEditor::ParamDataFunctionEditor(const std::string& name,
                                                 const DeclarativeUI::ParametersAttributes& declared)
    : FunctionEditor(name, declared, paramdatafunction::Roles())
{
    for (std::uint32_t i = 0; i < kMaxPoints; ++i)
        paramdatafunction::PutFloat(mPointData.data() + 4 + i * kRecordSize + 8, 0.5f);
}

std::unique_ptr<DeclarativeUI::SmartComponent> ParamDataFunctionEditor::Create(const rapidxml::xml_node<>* element,
                                                                               const std::string& name,
                                                                               DeclarativeUI::IUIPresetManager* presets,
                                                                               DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto editor = std::make_unique<ParamDataFunctionEditor>(name, declared);
    editor->SetPresetManager(presets);
    editor->ReadAttributes(element, shared);
    // The block holds 72 records: a larger list could not be stored.
    editor->mPointsLimit = std::clamp(editor->mPointsLimit, 1u, kMaxPoints);
    return editor;
}

void ParamDataFunctionEditor::UpdateAfterChildrenLoading()
{
    FunctionEditor::UpdateAfterChildrenLoading();
    LoadBlock();
}

void ParamDataFunctionEditor::UpdateViewFromModel(int role)
{
    if (role == static_cast<int>(kFunctionData))
        LoadBlock();
    else
        FunctionEditor::UpdateViewFromModel(role);
}

void ParamDataFunctionEditor::LoadBlock()
{
    DeclarativeUI::IParameterController* controller = GetParamController(kFunctionData);
    if (controller == nullptr || mStoring || getWidth() <= 0 || getHeight() <= 0)
        return;
    const std::vector<std::uint8_t> block = controller->GetData();
    const std::uint32_t count = block.size() >= 4 ? paramdatafunction::GetWord(block.data()) : 0;
    const bool fits = block.size() >= 4 && count <= kMaxPoints && block.size() >= 4 + count * kRecordSize;
    mUpdatingFromParameter = true;
    ClearFunction(false);
    mPointData.fill(0);
    if (!fits)
    {
        if (!mLastRefused)
        {
            ++mRefusedBlocks;
            QUILVANE_LOG_AT("gui", CLog::kError, "ParamDataFunctionEditor", getName().toStdString(),
                            ": function block refused (", block.size(), " bytes, count ", count,
                            "), default points loaded");
        }
        mLastRefused = true;
    }
    else
        mLastRefused = false;
    if (!fits || count == 0)
    {
        ClearFunction(true);
        mUpdatingFromParameter = false;
        StorePoints();
        return;
    }
    std::memcpy(mPointData.data(), block.data(), 4 + count * kRecordSize);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* record = mPointData.data() + 4 + i * kRecordSize;
        const float x = paramdatafunction::Unit(paramdatafunction::GetFloat(record), 0.0f);
        const float y = paramdatafunction::Unit(paramdatafunction::GetFloat(record + 4), 0.0f);
        const float tension = paramdatafunction::Unit(paramdatafunction::GetFloat(record + 8), 0.5f);
        const float raw = std::clamp((2.0f * tension - 1.0f) * kTensionRange, -mMaxTension, mMaxTension);
        const int index = InsertPoint(x, y, raw, false);
        mPoints[static_cast<std::size_t>(index)].mTension01 = tension;
    }
    for (int i = 0; i < GetPointCount(); ++i)
        OnSegmentChanged(i);
    mUpdatingFromParameter = false;
    FunctionEditor::UpdateViewFromModel(kSustainPoint);
    FunctionEditor::UpdateViewFromModel(kLoopStartPoint);
}

void ParamDataFunctionEditor::StorePoints()
{
    if (mUpdatingFromParameter)
        return;
    DeclarativeUI::IParameterController* controller = GetParamController(kFunctionData);
    if (controller == nullptr)
        return;
    const auto size = static_cast<std::size_t>(std::max(0, controller->GetDataSize()));
    mPointData.fill(0);
    const auto count = static_cast<std::uint32_t>(
        std::min<std::size_t>({mPoints.size(), kMaxPoints, size >= 4 ? (size - 4) / kRecordSize : 0}));
    paramdatafunction::PutWord(mPointData.data(), count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint8_t* record = mPointData.data() + 4 + i * kRecordSize;
        paramdatafunction::PutFloat(record, mPoints[i].mX);
        paramdatafunction::PutFloat(record + 4, mPoints[i].mY);
        paramdatafunction::PutFloat(record + 8, mPoints[i].mTension01);
    }
    std::vector<std::uint8_t> block(size, 0);
    std::memcpy(block.data(), mPointData.data(), std::min(size, kBlockSize));
    mStoring = true;
    controller->SetData(block.data(), block.size());
    mStoring = false;
}
} // namespace Quilvane::JuceQuilvaneLib
