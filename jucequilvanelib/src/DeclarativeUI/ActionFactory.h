#pragma once
// The action factory: the creation function of every action tag of the GUI
// XML, found by the tag's hash. The action libraries register their tags; the
// actions node asks the factory for each action element it reads.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class ISmartComponentListener;
class IUIPresetManager;
class SShared;
class SmartComponent;
class UIBuilder;

class ActionFactory
{
public:
    using Node = rapidxml::xml_node<>;
    /** The general form: the element, the action's name and the builder; the
        new action (owned by the caller), or null. Errors are thrown. */
    using Creator =
        std::function<ISmartComponentListener*(const Node* element, const std::string& name, UIBuilder& builder)>;
    /** The common form of an action class's creation function. */
    using SharedCreator = ISmartComponentListener* (*)(const Node* element, const std::string& name, SShared& shared);
    /** Actions that work with the plug-in's preset manager. */
    using PresetManagerCreator = ISmartComponentListener* (*)(const Node* element, const std::string& name,
                                                              IUIPresetManager* presetManager, SShared& shared);
    /** Actions that drive one component: the one the element's "component"
        attribute names (required). */
    using TargetCreator = ISmartComponentListener* (*)(const Node* element, const std::string& name,
                                                       SmartComponent* target, SShared& shared);

    /** The process-wide factory; the GUI library's own actions are registered
        when it is first used. Registration and look-up happen on the message
        thread. */
    static ActionFactory& GetInstance();

    /** Registers the creation function of a tag, replacing an earlier one; the
        earlier one is returned (empty when there was none). Another tag of the
        same hash throws CException (its actions could not be told apart). */
    Creator Register(std::string_view tag, Creator creator);
    void RegisterShared(std::string_view tag, SharedCreator creator);
    void RegisterWithPresetManager(std::string_view tag, PresetManagerCreator creator);
    void RegisterWithTarget(std::string_view tag, TargetCreator creator);
    /** Removes a tag's entry; true when there was one. */
    bool Unregister(std::string_view tag);

    /** The creation function registered for a tag's hash, or null. */
    const Creator* Find(std::int64_t tagHash) const;

    /** Work that an action library does once a GUI document is built (after
        every action heard OnGUIBuilt), in the order added. */
    using BuildFinisher = void (*)(SShared& shared);
    void AddBuildFinisher(BuildFinisher finisher);
    void RunBuildFinishers(SShared& shared) const;

private:
    ActionFactory();

    struct Entry
    {
        std::string mTag;
        Creator mCreator;
    };
    std::unordered_map<std::int64_t, Entry> mEntries;
    std::vector<BuildFinisher> mBuildFinishers;
};

/** Registers the actions of the GUI library (defined with the actions). */
void RegisterLibraryActions(ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
