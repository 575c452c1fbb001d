#include "DeclarativeUI/PositionConstants.h"

#include "DeclarativeUI/SShared.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI::PositionConstants
{
void Reset(SShared& shared)
{
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        shared.mNumericConstants[name] = 0.0;
}

void SetParentSize(SShared& shared, int width, int height)
{
    shared.mNumericConstants["PW"] = width;
    shared.mNumericConstants["PH"] = height;
}

void SetPreviousSibling(SShared& shared, int x, int y, int width, int height)
{
    auto& constants = shared.mNumericConstants;
    constants["PXB"] = x;
    constants["PXE"] = x + width;
    constants["PYB"] = y;
    constants["PYE"] = y + height;
    constants["PXC"] = width / 2 + x;
    constants["PYC"] = height / 2 + y;
}

void SetFill(SShared& shared, double room)
{
    shared.mNumericConstants["FILL"] = room;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI::PositionConstants
