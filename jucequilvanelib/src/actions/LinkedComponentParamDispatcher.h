#pragma once
// The linked component parameter dispatcher: a numbered family of parameters
// (prefix, 1 .. n, suffix) where one parameter is the reference and others
// are linked to it. A change of the reference moves the linked parameters by
// the same step, keeps their recorded difference, or sets them to the
// reference's value; they are set directly or their new values are sent on
// a signal.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
} // namespace DeclarativeUI

class LinkedComponentParamDispatcher : public DeclarativeUI::ISmartComponentListener,
                                       public DeclarativeUI::IViewControlled,
                                       public DeclarativeUI::Signals,
                                       public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;

    enum class UpdateMode
    {
        Parameter = 0,
        Signal = 1
    };
    enum Status
    {
        kUnlinked = 0,
        kLinked = 1,
        kReference = 3
    };

    LinkedComponentParamDispatcher(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<unsigned>& paramIds, UpdateMode mode, bool keepDiff,
                                   bool absoluteLink);
    ~LinkedComponentParamDispatcher() override;

    /** Creation function of "linkedcompparamdispatcher". */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** Makes the parameter at list index the reference, links or unlinks it. */
    void SetStatus(int index, int status);
    /** A change of the reference's value, passed on to the linked parameters. */
    void OnParamChanged(int paramId, float value);
    void UpdateViewFromModel(int index) override;

    const std::unordered_map<int, float>& GetLinkedOffsets() const { return mLinkedOffsets; }
    float GetReferenceValue() const { return mReferenceValue; }

private:
    float ValueOf(unsigned paramId) const;

    bool mHasReference = false;
    int mReferenceParamId = -1;
    std::unordered_map<int, float> mLinkedOffsets;
    bool mKeepDiff;
    bool mAbsoluteLink;
    float mReferenceValue = -1.f;
    UpdateMode mUpdateMode;
    DeclarativeUI::SignalOf<void(int, float)> mUpdateParam;
    std::shared_ptr<LinkedComponentParamDispatcher*> mAlive;
};

/** Registers "linkedcompparamdispatcher". */
void RegisterLinkedComponentParamDispatcherActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
