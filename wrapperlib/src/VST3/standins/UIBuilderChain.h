#pragma once
// Stand-ins of the editor's builder chain (declarative builder, the wrapper's
// builder, the instrument framework's builder) with the operations the
// product's builder overrides and calls. The components they make are plain
// records until the GUI toolkit's drawing side comes with the editor.

#include "VST3/SlotData.h"
#include "VST3/standins/ActionFileParsingHelper.h"
#include "VST3/standins/HardwareServices.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
/** A component the builder made from a GUI XML node. */
class Component
{
public:
    virtual ~Component() = default;
    std::string mTag;
    std::string mParentName;
};

/** The generic preset toolbar ("browser_toolbar_preset"). */
class BrowserToolbarPreset : public Component
{
public:
    std::int32_t mSlot = 0;
};

namespace DeclarativeUI
{
/** The djb2 hash of a tag (signed bytes, 64-bit wrap-around). */
std::uint64_t HashTag(const char* text, std::size_t length);

class UIBuilder : public WrapperLib::ISlotUIBuilder
{
public:
    UIBuilder(WrapperLib::PresetManager* presetManager, IMidiAssignmentManager* midiAssignment, void* root,
              std::int32_t slot);
    ~UIBuilder() override;

    WrapperLib::PresetManager* GetPresetManager() const { return mPresetManager; }
    std::int32_t GetSlot() const override { return mSlot; }
    SShared& GetShared() { return mShared; }

    /** The builder's component creation (derived builders chain their own). */
    virtual std::unique_ptr<Component> CreateComponent(const rapidxml::xml_node<char>& node,
                                                       const std::string& parentName);
    /** The generic widget factory: a "browser_toolbar_preset" goes to the
        builder's component creation in slot 0's editor, elsewhere it becomes
        the generic toolbar of the slot. */
    std::unique_ptr<Component> BuildWidget(const rapidxml::xml_node<char>& node, const std::string& parentName);

protected:
    WrapperLib::PresetManager* mPresetManager;
    IMidiAssignmentManager* mMidiAssignment;
    void* mRoot;
    std::int32_t mSlot;
    SShared mShared;
};
} // namespace DeclarativeUI
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class BaseController;

/** The wrapper's builder: knows its controller and mapping manager. */
class DadarUIBuilder : public JuceQuilvaneLib::DeclarativeUI::UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    void SetWrapperMembers(BaseController* controller, ParamMappingMgr* mapping, std::int32_t slot);
    BaseController* GetController() const { return mController; }
    ParamMappingMgr* GetMappingManager() const { return mMapping; }

protected:
    BaseController* mController = nullptr;
    BaseController* mSecondController = nullptr;
    ParamMappingMgr* mMapping = nullptr;
};
} // namespace Quilvane::WrapperLib

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** The framework's background component ("vornak-bg"). */
class VornakBg : public Component
{
};

/** The instrument framework's builder. */
class VornakUIBuilder : public WrapperLib::DadarUIBuilder
{
public:
    using DadarUIBuilder::DadarUIBuilder;
    ~VornakUIBuilder() override;

    /** Asks the product's hook, then makes the framework's own components. */
    std::unique_ptr<Component> CreateComponent(const rapidxml::xml_node<char>& node,
                                               const std::string& parentName) override;
    /** The product's components; the framework's version makes its background
        for "vornak-bg" (after requiring "title") and answers null otherwise. */
    virtual std::unique_ptr<Component> CreateProductComponent(const rapidxml::xml_node<char>& node,
                                                              const std::string& parentName);
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
