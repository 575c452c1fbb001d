#include "actions/DataDispatcher.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "NumberText.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "LogLocation.h"
#include "xml_tools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
constexpr const char* kTooShort = "Data Dispatcher : there is more target blocks than available data !";

std::vector<unsigned> BoundIds(const DataDispatcher::Settings& settings)
{
    std::vector<unsigned> ids{settings.mDataParam};
    for (const DataDispatcher::Block& block : settings.mBlocks)
        if (block.first != DataDispatcher::kSkip)
            ids.push_back(block.first);
    return ids;
}

/** The parameter a "forward_to" attribute names; throws when absent or unknown. */
unsigned RequireParameter(const rapidxml::xml_node<>* element, const char* attribute, const std::string& name,
                          ui::SShared& shared)
{
    XMLUtils::RequireAttribute(element->first_attribute(attribute), __FILE__, __LINE__, attribute, name);
    const ui::ParametersAttributes parameter = ui::AddMultipleParameterNodes(element, name, shared, attribute);
    if (parameter.mMainParamId < 0)
        QUILVANE_THROW(name + ": parameter " + parameter.mParamName + " not found");
    return static_cast<unsigned>(parameter.mMainParamId);
}

/** A decimal attribute read as a float, or the default; a text that is no
    number fails the creation. */
float ReadFloat(const rapidxml::xml_node<>* element, const char* attribute, float defaultValue)
{
    const auto* found = element->first_attribute(attribute);
    if (found == nullptr)
        return defaultValue;
    const std::string text = found->value();
    try
    {
        std::size_t used = 0;
        const float value = Quilvane::StringToFloat(text, &used);
        if (used == text.size())
            return value;
    }
    catch (const std::exception&)
    {
    }
    QUILVANE_THROW(std::string("data_dispatcher: attribute ") + attribute + " is not a number: " + text);
}
} // namespace

DataDispatcher::DataDispatcher(ui::IParameterControllerGenerator* generator, const std::string& name, Settings settings)
    : IViewControlled(generator, BoundIds(settings), nullptr, 0), ISmartComponentListener(name),
      mSettings(std::move(settings))
{
}

DataDispatcher::~DataDispatcher() = default;

ui::ISmartComponentListener* DataDispatcher::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    Settings settings;
    settings.mDataParam = ui::RequireMainParamId(element, name, shared);
    settings.mBlockMode = element->first_node() != nullptr;
    if (settings.mBlockMode)
        GetDispatchDataBlocks(element, shared, settings.mBlocks, settings.mChecks);
    else
        settings.mBlocks.emplace_back(RequireParameter(element, "forward_to", name, shared), 4);
    settings.mIfDestEquals = ReadFloat(element, "if_dest_equals", -1.f);
    settings.mDestOffset = ReadFloat(element, "dest_offset", 0.f);
    if (const auto* rebuild = element->first_attribute("build_data_when_children_changed"))
        settings.mRebuildOnChildChange =
            xml_tools::ParseBool(rebuild->value(), "data_dispatcher", "build_data_when_children_changed");

    auto dispatcher = std::make_unique<DataDispatcher>(shared.mParamGenerator, name, std::move(settings));
    for (std::size_t index = 0; index < dispatcher->GetParamCount(); ++index)
        if (dispatcher->GetParamController(index) == nullptr)
            QUILVANE_THROW(name + ": no parameter of id " + std::to_string(dispatcher->GetParamIdFromIdx(index)));
    return dispatcher.release();
}

void DataDispatcher::GetDispatchDataBlocks(const Node* element, ui::SShared& shared, std::vector<Block>& blocks,
                                           std::vector<std::uint8_t>& checks)
{
    ui::UIBuilderUtils::ExpandArrayNodes(
        const_cast<Node*>(element), shared, "",
        [&](Node* child) {
            const std::string tag(child->name(), child->name_size());
            if (tag != "data_block")
                QUILVANE_THROW("[DATA DISPATCHER] Unknown node " + tag);
            const int skip = XMLUtils::GetIntAttributeMax("skip", child, nullptr, shared, 0, INT_MAX);
            if (skip != 0)
            {
                blocks.emplace_back(kSkip, skip);
                checks.push_back(1);
                return;
            }
            const unsigned target = RequireParameter(child, "forward_to", "data_block", shared);
            const int size = XMLUtils::GetIntAttributeMax("block_size", child, nullptr, shared, 4, INT_MAX);
            const int check = XMLUtils::GetIntAttributeMax("check_value", child, nullptr, shared, 1, 255);
            blocks.emplace_back(target, size);
            checks.push_back(static_cast<std::uint8_t>(check));
        },
        ui::UIBuilderUtils::kNumericLoopVariables);
}

ui::IParameterController* DataDispatcher::Controller(unsigned paramId) const
{
    return GetParamControllerById(paramId);
}

void DataDispatcher::UpdateViewFromModel(int index)
{
    if (mBusy)
        return;
    mBusy = true;
    if (GetParamIdFromIdx(static_cast<std::size_t>(index)) == mSettings.mDataParam)
    {
        if (mSettings.mBlockMode)
            Dispatch();
        else
            Forward();
    }
    else if (mSettings.mBlockMode && mSettings.mRebuildOnChildChange)
        UpdateViewWhenChildrenChange();
    mBusy = false;
}

void DataDispatcher::Dispatch()
{
    const std::vector<std::uint8_t> data = Controller(mSettings.mDataParam)->GetData();
    std::size_t position = 0;
    for (std::size_t k = 0; k < mSettings.mBlocks.size(); ++k)
    {
        const auto [id, length] = mSettings.mBlocks[k];
        // A negative size is read as an empty block.
        const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
        if (position + size > data.size())
        {
            QUILVANE_LOG_AT("parameters", CLog::kError, "UpdateViewFromModel", kTooShort);
            return;
        }
        if (id != kSkip)
        {
            ui::IParameterController* target = Controller(id);
            if (size == 4)
            {
                float value = 0.f;
                std::memcpy(&value, data.data() + position, sizeof value);
                if (mSettings.mChecks[k] == 0 || target->GetNormalizedValue() != value)
                    target->SetNormalizedValue(value);
            }
            else if (size == 1)
                target->SetNormalizedValue(static_cast<float>(data[position]) * 0.003921569f);
            else
                target->SetData(data.data() + position, size);
        }
        position += size;
    }
}

void DataDispatcher::Forward()
{
    ui::IParameterController* source = Controller(mSettings.mDataParam);
    ui::IParameterController* destination = Controller(mSettings.mBlocks.front().first);
    const bool conditional = mSettings.mIfDestEquals != -1.f;
    if (destination->GetNbDiscreteValues() > 0)
    {
        const int current = destination->GetDiscreteIndex();
        if (conditional && mSettings.mIfDestEquals != static_cast<float>(current))
            return;
        const int wanted = source->GetDiscreteIndex() + static_cast<int>(std::trunc(mSettings.mDestOffset));
        if (wanted == current)
            return;
        const int count = destination->GetNbDiscreteValues();
        const float value = count == 1 ? 0.f : static_cast<float>(wanted) / static_cast<float>(count - 1);
        destination->SetNormalizedValue(value);
        return;
    }
    const float current = destination->GetNormalizedValue();
    if (conditional && mSettings.mIfDestEquals != current)
        return;
    const float value = source->GetNormalizedValue();
    if (current != value)
        destination->SetNormalizedValue(value);
}

void DataDispatcher::UpdateViewWhenChildrenChange()
{
    ui::IParameterController* dataController = Controller(mSettings.mDataParam);
    std::vector<std::uint8_t> buffer(dataController->GetData().size(), 0);
    std::size_t unit = 0;
    for (const auto& [id, length] : mSettings.mBlocks)
    {
        const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
        if (unit * 4 + size > buffer.size())
        {
            QUILVANE_LOG_AT("parameters", CLog::kError, "UpdateViewWhenChildrenChange", kTooShort);
            break;
        }
        if (id != kSkip)
        {
            ui::IParameterController* target = Controller(id);
            if (size == 4)
            {
                const float value = target->GetNormalizedValue();
                std::memcpy(buffer.data() + unit * 4, &value, sizeof value);
            }
            else
            {
                const std::vector<std::uint8_t> bytes = target->GetData();
                std::copy_n(bytes.begin(), std::min(bytes.size(), size), buffer.begin() + static_cast<long>(unit * 4));
            }
        }
        unit += size / 4;
    }
    dataController->SetData(buffer.data(), buffer.size());
}

void RegisterDataDispatcherActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("data_dispatcher", &DataDispatcher::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
