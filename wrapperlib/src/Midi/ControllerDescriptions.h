#pragma once
// Reads the hardware-controller description files ("controllers.prefmidi.xml",
// the files it includes and the product's own file) into controller
// descriptions with their output actions, and matches connected MIDI devices
// against them.

#include "Midi/ControllerDescription.h"

#include <list>
#include <string>
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane::WrapperLib
{
class ControllerDescriptions
{
public:
    ControllerDescriptions(ParamIdOf paramIdOf, ParamFactsOf paramFactsOf);

    /** Replaces the parameter look-ups the action reader uses. */
    void SetParamLookups(ParamIdOf paramIdOf, ParamFactsOf paramFactsOf)
    {
        mParamIdOf = std::move(paramIdOf);
        mParamFactsOf = std::move(paramFactsOf);
    }

    /** The product's own description file (read after the included ones when it exists). */
    void SetProductFile(std::string path) { mProductFile = std::move(path); }

    /** Reads a main description file; a file that cannot be read or parsed empties the
        descriptions, is logged and rethrown. False when it describes no controller. */
    bool LoadMIDIControllersFile(const std::string& path);
    /** Loads the descriptions under a root node (null: nothing loaded, logged). Description
        errors throw CException; descriptions read before the error stay. */
    bool LoadMIDIControllers(const rapidxml::xml_node<char>* root, const std::string& path);

    /** The controller names of a file and the files it includes (each file read once),
        without building descriptions; with topLevel the default controller comes first and
        the product file's names follow. */
    std::vector<std::string> ParseControllerNames(const std::string& path, bool topLevel) const;

    /** The first description of that name, else the empty description. */
    const ControllerDescription& FindController(const std::string& name) const;
    ControllerDescription& FindController(const std::string& name);

    /** Appends the name of each description for each of its output names that matches one
        of the devices (so a description may occur more than once). */
    /** True for the empty description that lookups of unknown names return. */
    bool IsEmptyDescription(const ControllerDescription& description) const { return &description == &mEmpty; }

    void GetConnectedControllers(const std::vector<std::string>& devices, std::vector<std::string>& out) const;

    /** The first description one of whose input names matches the port, with the output name
        at the same place (with substring matching: the first device containing it); null
        when none matches. */
    const ControllerDescription* FindControllerForInputPort(const std::string& port,
                                                            const std::vector<std::string>& devices,
                                                            std::string& outputName) const;

    const std::list<ControllerDescription>& GetDescriptions() const { return mDescriptions; }
    std::list<ControllerDescription>& GetDescriptions() { return mDescriptions; }
    const std::string& GetDefaultControllerName() const { return mDefaultName; }
    const StandaloneSettings& GetStandaloneSettings() const { return mStandalone; }
    void Clear();

private:
    void ParseControllerNodes(const rapidxml::xml_node<char>& root, const std::string& mainPath);
    void ParseActions(ControllerDescription& description, const rapidxml::xml_node<char>& node);
    void ReadStandalone(const rapidxml::xml_node<char>& root, const rapidxml::xml_node<char>& defaultNode);

    ParamIdOf mParamIdOf;
    ParamFactsOf mParamFactsOf;
    std::string mProductFile;
    // A list: descriptions keep their place while later ones are appended.
    std::list<ControllerDescription> mDescriptions;
    ControllerDescription mEmpty;
    std::string mDefaultName;
    StandaloneSettings mStandalone;
};
} // namespace Quilvane::WrapperLib
