#pragma once
// The editor's "liked presets" command over the browser controller's core: the
// toolbar's liked button and the tag panel's button are clicked as a user
// would, the list shows the liked presets and the query runs again.

namespace Quilvane::JuceQuilvaneLib
{
class IBrowserCore;

void ShowLikedPresets(IBrowserCore& browser);
} // namespace Quilvane::JuceQuilvaneLib
