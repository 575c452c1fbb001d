#pragma once
// The widget factory's registry: a process-wide table from the hash of a GUI
// XML tag to the creation function of one widget class. Each widget library
// registers its tags in one registration function; RegisterAllWidgets calls
// them all, once, the first time the table is used.

#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class UIBuilder;
class ISampleMemory;
class IUIPresetManager;
class IMidiAssignmentLayout;

/** What a creation function receives: the element, its tag (the resolved kind
    of a generic "component"), the component's name, the builder and the
    caller's build-children flag (for entries that hand the element on to a
    builder hook). */
struct WidgetRequest
{
    const rapidxml::xml_node<>* mElement;
    const std::string& mTag;
    const std::string& mName;
    UIBuilder& mBuilder;
    bool& mBuildChildren;
};

/** One tag's entry. */
struct WidgetEntry
{
    using Creator = std::function<std::unique_ptr<SmartComponent>(const WidgetRequest&)>;

    Creator mCreate;
    /** The widget reads its child elements itself: they are not built as
        child components. */
    bool mClearsBuildChildren = false;
    /** Only the main slot builds the widget; other slots get a plain
        SmartComponent of the name, whose children are not built. */
    bool mMainSlotOnly = false;
};

class WidgetRegistry
{
public:
    /** The process-wide registry, filled by RegisterAllWidgets on first use. */
    static WidgetRegistry& Get();

    /** Enters a tag; the same tag again replaces its entry. Two different tags
        of the same hash fail with CException (their hash would be ambiguous). */
    void Register(std::string_view tag, WidgetEntry entry);
    /** The entry of a tag hash, or null. */
    const WidgetEntry* Find(std::int64_t hash) const;

    // Calling conventions: adapt a creation function to the registry's form.
    /** (name) */
    static WidgetEntry::Creator NameOnly(std::function<std::unique_ptr<SmartComponent>(const std::string&)> create);
    /** (element, name, SShared) */
    static WidgetEntry::Creator
    Plain(std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&, SShared&)>
              create);
    /** (element, name, MIDI assignment manager, SShared) */
    static WidgetEntry::Creator
    WithMidi(std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&,
                                                           IMidiAssignmentLayout*, SShared&)>
                 create);
    /** (element, name, preset manager, SShared) */
    static WidgetEntry::Creator
    WithPresets(std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&,
                                                              IUIPresetManager*, SShared&)>
                    create);
    /** (element, name, SShared, preset manager) */
    static WidgetEntry::Creator
    WithPresetsLast(std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&,
                                                                  SShared&, IUIPresetManager*)>
                        create);
    /** (element, name, sample memory chosen by "memory-index" or null, SShared) */
    static WidgetEntry::Creator
    WithSampleMemory(std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&,
                                                                   ISampleMemory*, SShared&)>
                         create);

private:
    WidgetRegistry() = default;

    struct Slot
    {
        std::string mTag;
        WidgetEntry mEntry;
    };
    std::unordered_map<std::int64_t, Slot> mEntries;
};

/** Calls every widget library's registration function (one place). */
void RegisterAllWidgets(WidgetRegistry& registry);
/** The plain widgets of the declarative core: "label", "smartcomponent",
    "tuto_title", "smartcomponentmousegroup", "smartcomponentover" and
    "dropcomponentmousegroup". */
void RegisterCoreWidgets(WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
