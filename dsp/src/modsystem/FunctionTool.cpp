#include "modsystem/FunctionTool.h"

namespace Quilvane::dsp
{
FunctionTool::FunctionTool(std::string moduleName) : UnitModule(std::move(moduleName), 0, 0, kParamCount)
{
    mPinLastPoint = true;
    mEndGap = 0.0f;
    mScale = 1.0f;
    AddFunctionParameters(*this, kPoints, 0);
    // The table follows the defaults at once, so a curve evaluated before
    // its first control pass already spans 0..1.
    UpdatePoints();
}

void FunctionTool::PrepareImpl(std::uint32_t, float)
{
}

void FunctionTool::ResetImpl(bool)
{
}

bool FunctionTool::ControlPass(const ProcessContext&)
{
    if (anyChanged != 0)
        UpdatePoints();
    return true;
}

bool FunctionTool::AudioPass(const ProcessContext&)
{
    return true;
}
} // namespace Quilvane::dsp
