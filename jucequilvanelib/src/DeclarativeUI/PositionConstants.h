#pragma once
// The position and size constants that numeric attributes of components may
// use: the parent's size ("PW", "PH"), the edges and centre of the previous
// sibling ("PXB", "PXE", "PXC", "PYB", "PYE", "PYC") and the room left at the
// component's position ("FILL").

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;

namespace PositionConstants
{
/** "PW", "PH", "PXB", "PXE", "PYB", "PYE" and "FILL" back to 0 ("PXC" and
    "PYC" keep their last values). */
void Reset(SShared& shared);
/** "PW" and "PH" from the parent's size. */
void SetParentSize(SShared& shared, int width, int height);
/** The six sibling constants from the previous sibling's bounds; the centres
    are halved in integers before the addition. */
void SetPreviousSibling(SShared& shared, int x, int y, int width, int height);
/** "FILL" = the room from a position to the parent's edge. */
void SetFill(SShared& shared, double room);
} // namespace PositionConstants
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
