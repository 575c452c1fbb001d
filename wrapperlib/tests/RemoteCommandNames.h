#pragma once
// The text console's registered commands by name, in the registry's (byte-wise)
// order: what its help lists and its command completion offers.

#include <string>
#include <vector>

namespace consoletest
{
inline const std::vector<std::string> kCommandOrder = {"cc",
                                                       "click",
                                                       "debug_repaint",
                                                       "deletebank",
                                                       "export",
                                                       "get",
                                                       "get1",
                                                       "get2",
                                                       "get_preset",
                                                       "get_preset1",
                                                       "get_preset2",
                                                       "help",
                                                       "import",
                                                       "is_loading_preset",
                                                       "list",
                                                       "list_presets",
                                                       "load",
                                                       "load1",
                                                       "load2",
                                                       "logs",
                                                       "midi",
                                                       "mouse",
                                                       "next",
                                                       "note",
                                                       "noteplayed",
                                                       "perf",
                                                       "prev",
                                                       "save",
                                                       "saveas",
                                                       "saveto",
                                                       "set",
                                                       "set1",
                                                       "set2",
                                                       "show_macro",
                                                       "signal",
                                                       "smooth_preset_transition"};
} // namespace consoletest
