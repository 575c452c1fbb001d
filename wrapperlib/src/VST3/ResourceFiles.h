#pragma once
// The installed description files of a product, found by the name of the
// module that contains the code: the contents and parameter XML, the
// parameter-actions XML, the hardware-controller description and the GUI XML.

#include <string>

namespace Quilvane::WrapperLib
{
struct ResourceFiles
{
    /** Contents and parameter XML ("" when not found). */
    std::string mParamXML;
    /** Parameter-actions XML ("" when there is none). */
    std::string mParamActionsXML;
    /** Hardware-controller description ("" when there is none). */
    std::string mControllersXML;
    /** GUI XML ("" when not found). */
    std::string mGUIXML;
    /** The folder holding the parameter XML, made the process-wide resources folder. */
    std::string mResourcesFolder;
};

/** The module name of a module path: its file part without a leading "lib"
    ("libOrvella.so" gives "Orvella.so", "lib" alone gives ""). */
std::string ModuleNameFromPath(const std::string& modulePath);

/** The module name of the module holding this code. */
std::string CurrentModuleName();

/** Looks the product's files up by module name (extension dropped), logs what
    is missing (category "description") and makes the parameter XML's folder the
    process-wide resources folder. Never throws for a missing file. */
ResourceFiles LocateResourceFiles(const std::string& moduleName);
} // namespace Quilvane::WrapperLib
