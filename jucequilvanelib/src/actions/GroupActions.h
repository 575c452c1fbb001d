#pragma once
// Actions over several equal blocks of parameters ("group" children, each a
// "param" with "multiple_params"): the group dispatcher writes each edit of
// its source block into the same parameter of every selected group; the
// view-linked group keeps all groups in step, parameter by parameter.

#include "actions/ActionSupport.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
}

/** The entries of equal blocks laid one after another. */
class GroupedParams : public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener,
                      public DeclarativeUI::Signals,
                      public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;
    GroupedParams(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                  std::size_t blockSize);
    std::size_t GetBlockSize() const { return mBlockSize; }

protected:
    /** The "group" children's blocks; unless `anySize`, every block must be
        as long as the first (CException otherwise); at least `minimum` groups. */
    static std::vector<std::vector<unsigned>> ReadGroups(const Node* element, const std::string& name,
                                                         DeclarativeUI::SShared& shared, std::size_t minimum,
                                                         bool anySize = false);
    /** Writes a value into entry `index` unless it holds it already. */
    void Write(std::size_t index, float value);

    std::size_t mBlockSize;
    bool mWriting = false;
};

/** "group_dispatcher": "param"/"multiple_params" of its own element are the
    source block (the controls the user edits); each "group" child adds a
    block and its "selector" parameter (on from 0.5). Slot "DispatchAll"
    writes the whole source block to the selected groups. */
class GroupDispatcher : public GroupedParams
{
public:
    GroupDispatcher(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                    std::size_t blockSize, std::size_t groups);
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    void UpdateViewFromModel(int index) override;
    void DispatchAll();
    bool IsSelected(std::size_t group) const;

private:
    void Dispatch(std::size_t entry);
    std::size_t mGroups;
    ActionSupport::AliveToken<GroupDispatcher> mAlive{this};
};

/** "view_linked_group": two or more "group" blocks; a change of a group's
    parameter k gives parameter k of every other group the same value while
    the link is active. Slot "SetActive" (int); "active" (true when absent). */
class ViewLinkedGroup : public GroupedParams
{
public:
    ViewLinkedGroup(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                    std::size_t blockSize, bool active);
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    void UpdateViewFromModel(int index) override;
    /** Switching the link on gives every group the first group's values. */
    void SetActive(bool active);
    bool IsActive() const { return mActive; }

private:
    bool mActive;
    ActionSupport::AliveToken<ViewLinkedGroup> mAlive{this};
};

/** "multienvautozoom": each "group" child is one envelope's time
    parameters. On every change it sends "AutoZoom" (double) with the share
    of the time scale the longest envelope uses: the largest, over the
    envelopes, of their summed normalised times over their parameter count
    (0 .. 1). Connected to a time ruler's "AutoZoom" slot, the view zooms
    to fit the envelopes. Slot "Update" sends it again. */
class MultiEnvAutoZoom : public GroupedParams
{
public:
    MultiEnvAutoZoom(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                     std::vector<std::size_t> sizes);
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    void UpdateViewFromModel(int index) override;
    /** The share the longest envelope uses now. */
    double GetExtent() const;
    void Update();

private:
    std::vector<std::size_t> mSizes;
    double mLastSent = -1.0;
    DeclarativeUI::SignalOf<void(double)> mAutoZoom;
    ActionSupport::AliveToken<MultiEnvAutoZoom> mAlive{this};
};

/** Registers "group_dispatcher", "view_linked_group" and "multienvautozoom". */
void RegisterGroupActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
