#pragma once
// The actions of the slots' actions XML: built for slot 0 from the file found at
// start-up (kept here) and for parts 1 and 2 from their instrument's file (kept
// in the part's record), the product's own actions made by its hooks.

#include <memory>
#include <string>
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::WrapperLib
{
class ControllerLifecycle;
class ControllerSlotEngines;
class IControllerFace;
class IHostParamsHost;
class IParamAction;
class IParamInterfaceSource;
class IProductHooks;
struct SlotData;

class ControllerSlotActions
{
public:
    /** What the builder reads: slot 0's actions file (found with the description files), the
        slots' records and look-ups, the product's hooks and what its actions act on. */
    struct Parts
    {
        const std::string& mActionsPath;
        ControllerSlotEngines& mSlotEngines;
        IProductHooks& mHooks;
        IControllerFace& mFace;
        IHostParamsHost& mHost;
        IParamInterfaceSource& mParams;
        const ControllerLifecycle& mLifecycle;
    };

    explicit ControllerSlotActions(const Parts& parts);
    ~ControllerSlotActions();
    ControllerSlotActions(const ControllerSlotActions&) = delete;
    ControllerSlotActions& operator=(const ControllerSlotActions&) = delete;

    /** Builds the actions of a slot from its actions XML: slot 0's file found at start-up;
        for parts 1 and 2, after their old actions are destroyed, the instrument name
        followed by "_actions.xml" in the resource folders (none found: no actions). */
    void CreateAndAddAllParamActions(const SlotData& context, const std::string& instrumentName);
    /** Slot 0's actions built from the actions XML. */
    const std::vector<std::unique_ptr<IParamAction>>& Actions() const { return mActions; }
    /** Destroys slot 0's actions, the last built first (terminate). */
    void ReleaseLastFirst();
    /** Destroys slot 0's actions in their order (the controller's destructor). */
    void Clear();

private:
    /** Creates the actions that the children of an actions file's root declare (its
        "constants" node excepted) and keeps them for their slot. */
    void BuildActionsNode(const SlotData& context, const rapidxml::xml_node<char>& root,
                          const JuceQuilvaneLib::DeclarativeUI::SShared& shared);

    Parts mParts;
    std::vector<std::unique_ptr<IParamAction>> mActions;
};
} // namespace Quilvane::WrapperLib
