#pragma once
// View linking: keeps a list of parameters in step. When one changes, the
// others take its value, or keep a non-decreasing order in list order (by
// value or by discrete step). The link can be switched off and on by a slot
// or, in the controlled form, by a parameter of its own; switching
// resynchronises the list by an affinity rule and can reset chosen
// parameters; an ignore condition couples it to other actions.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
class IUndoSystem;
namespace DeclarativeUI
{
class ActionFactory;
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class ViewLinked : public DeclarativeUI::ISmartComponentListener,
                   public DeclarativeUI::IViewControlled,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::Signals
{
public:
    using Node = rapidxml::xml_node<>;
    enum class SynchronousMode
    {
        Notified = 0,
        Increasing = 1,
        DiscreteIncreasing = 2
    };
    enum class LinkAffinity
    {
        Min = 0,
        Max = 1,
        Reset = 2,
        None = 3
    };

    ViewLinked(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<unsigned>& paramIds, SynchronousMode mode);
    ~ViewLinked() override;

    /** Creation function of "view_linked"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* CreateVL(const Node* element, const std::string& name,
                                                            DeclarativeUI::IUIPresetManager* presets,
                                                            DeclarativeUI::SShared& shared);
    /** Creation function of "view_linked_controlled". */
    static DeclarativeUI::ISmartComponentListener* CreateControlled(const Node* element, const std::string& name,
                                                                    DeclarativeUI::IUIPresetManager* presets,
                                                                    DeclarativeUI::SShared& shared);
    static SynchronousMode GetSynchronousModeFromXml(const Node* element);

    /** A bound parameter changed (its entry). */
    void UpdateViewFromModel(int index) override;
    /** Propagates a change of one linked parameter. */
    void Propagate(unsigned paramId);
    void SetActive(int active);
    bool IsActive() const { return mIsActive; }
    void SetParamNotified(std::size_t index, bool notified);
    /** Values a load of this preset manager applies are not propagated (null: none). */
    void SetPresetManager(const IPresetManager* presets) { mPresetManager = presets; }

protected:
    static void ReadSettings(ViewLinked& link, const Node* element, const std::string& name, std::size_t linkedCount);

    bool mIsUpdating = false;
    std::vector<unsigned> mLinkedParamIds;
    std::vector<bool> mNotified;
    LinkAffinity mAffinity = LinkAffinity::None;
    std::vector<std::uint8_t> mResetOnUnlink;
    SynchronousMode mMode;
    bool mIsActive = true;
    bool mHasIgnoreCondition = false;
    bool mIgnoreUpdates = false;
    int mConditionIdx = 0;
    DeclarativeUI::SignalOf<void(int)> mIsLinkedAlready;
    std::shared_ptr<ViewLinked*> mAlive;
    const IPresetManager* mPresetManager = nullptr;
};

class ViewLinkedControlled : public ViewLinked
{
public:
    ViewLinkedControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<unsigned>& paramIds, SynchronousMode mode);
    void UpdateViewFromModel(int index) override;

private:
    friend class ViewLinked;
    unsigned mControllingParamId = kInvalidParamId;
    /** The editor's edit history (none without a preset manager). */
    IUndoSystem* mUndo = nullptr;
};

/** Registers "view_linked" and "view_linked_controlled". */
void RegisterViewLinkedActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
