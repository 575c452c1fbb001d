#include "debug/BasicUIBuilder.h"

#include "CLog.h"

#include <iomanip>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
/** The basic builders alive (message thread only): the managers they share
    end with the last one, never under another builder still holding them. */
int sLiveBuilders = 0;
} // namespace

BasicUIBuilder::BasicUIBuilder(ui::SmartComponent* root)
    : UIBuilder(ui::BasicUIPresetManager::GetInstance(), ui::BasicMidiAssignmentManager::GetInstance(), root, 0)
{
    ++sLiveBuilders;
}

BasicUIBuilder::~BasicUIBuilder()
{
    if (--sLiveBuilders > 0)
        return;
    ui::BasicUIPresetManager::DestroyInstance();
    ui::BasicMidiAssignmentManager::DestroyInstance();
}

std::unique_ptr<ui::IParameterController> BasicUIBuilder::CreateParameterController(unsigned paramId, int /*flags*/,
                                                                                    void* /*context*/)
{
    return std::make_unique<ui::BasicParameterController>(paramId);
}

void BasicUIBuilder::RebindParameterController(ui::IParameterController& controller, unsigned paramId, int /*flags*/,
                                               void* /*context*/)
{
    if (auto* basic = dynamic_cast<ui::BasicParameterController*>(&controller))
        basic->SetParameterId(paramId);
}

unsigned BasicUIBuilder::GetParamIdFromName(const std::string& /*context*/, const std::string& name, bool& found)
{
    ui::BasicParametersDescriptors* model = ui::BasicParametersDescriptors::GetInstance();
    for (const auto& [index, entry] : model->GetEntries())
        if (entry.mName == name)
        {
            found = true;
            return static_cast<unsigned>(entry.mId);
        }
    if (model->GetDefaultEntry().mName == name)
    {
        found = true;
        return static_cast<unsigned>(model->GetDefaultEntry().mId);
    }
    found = false;
    CLog::LogParts("gui", CLog::kError, "Param not found: ", name);
    return ~0u;
}

std::vector<std::string> BasicUIBuilder::DumpLines()
{
    ui::BasicParametersDescriptors* model = ui::BasicParametersDescriptors::GetInstance();
    std::vector<std::string> lines;
    for (unsigned index = 0; index < model->GetEntries().size(); ++index)
    {
        const ui::BasicParametersDescriptors::Entry& entry = model->EntryOf(index);
        std::ostringstream line;
        line << std::left << "Param: " << std::setw(20) << entry.mName << " - Id:" << std::setw(6) << index
             << " - Val: " << std::setw(6) << entry.mValue;
        lines.push_back(line.str());
    }
    return lines;
}

void BasicUIBuilder::WriteParameterDump(int /*kind*/)
{
    for (const std::string& line : DumpLines())
        CLog::LogParts("gui", CLog::kNotice, line);
}
} // namespace Quilvane::JuceQuilvaneLib
