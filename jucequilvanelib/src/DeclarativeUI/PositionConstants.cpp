#include "DeclarativeUI/PositionConstants.h"

#include "DeclarativeUI/UIBuilderNames.h"
#include "Utils/SShared.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI::PositionConstants
{
void Reset(SShared& shared)
{
    for (const std::string* name : kResetPositionNames)
        shared.mNumericConstants[*name] = 0.0;
}

void SetParentSize(SShared& shared, int width, int height)
{
    shared.mNumericConstants[kParentWidthName] = width;
    shared.mNumericConstants[kParentHeightName] = height;
}

void SetPreviousSibling(SShared& shared, int x, int y, int width, int height)
{
    auto& constants = shared.mNumericConstants;
    constants[kPreviousXBeginName] = x;
    constants[kPreviousXEndName] = x + width;
    constants[kPreviousYBeginName] = y;
    constants[kPreviousYEndName] = y + height;
    constants[kPreviousXCentreName] = width / 2 + x;
    constants[kPreviousYCentreName] = height / 2 + y;
}

void SetFill(SShared& shared, double room)
{
    shared.mNumericConstants[kFillName] = room;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI::PositionConstants
