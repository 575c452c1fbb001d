#pragma once
// The plug-in's version text: the factory's class entries report it to the
// host and the controller's session data carries it.

namespace Quilvane::WrapperLib
{
inline constexpr char kProductVersion[] = "2.0.2.6369";
} // namespace Quilvane::WrapperLib
