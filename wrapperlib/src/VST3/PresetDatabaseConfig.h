#pragma once
// The preset database's configuration in the product's GUI XML: the optional
// "database" element of "rootnode" and its comma-separated "instruments".

#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
struct PresetDatabaseConfig
{
    /** False when the GUI XML is missing, empty or has no "rootnode" (logged). */
    bool mFound = false;
    /** The instruments whose presets the browser lists, in order. */
    std::vector<std::string> mInstruments;
    /** True when the catalog gave no name for the product: no database path. */
    bool mNoDatabase = false;
};

/** Reads the configuration. Unknown instrument names throw CException; a
    syntax error in the file throws the reader's error. */
PresetDatabaseConfig ReadPresetDatabaseConfig(const std::string& guiXmlPath);

/** Splits an "instruments" value: empty items dropped, leading blanks removed. */
std::vector<std::string> SplitInstrumentNames(const std::string& value);
} // namespace Quilvane::WrapperLib
