#pragma once
// The description tags of the third-generation controller's components.

namespace Quilvane::WrapperLib
{
class SysexShared;

/** Adds the creators of the "tvx3_" tags to the build's record. */
void AddTvx3Creators(SysexShared& shared);
} // namespace Quilvane::WrapperLib
