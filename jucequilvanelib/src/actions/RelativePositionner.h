#pragma once
// The relative positionner: keeps one component glued to a side of a
// reference component (above, below, left or right of it), optionally taking
// over the reference's size across that side and its visibility. Several
// rules may be given, each conditioned on a component being visible; the
// first that applies wins. The component follows whenever a reference or
// condition component is resized, moved, shown or hidden, once the GUI is
// built, and on the slot "reposition".

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

struct SRelativePositionnerInfo
{
    enum Direction
    {
        kTop = 0,
        kBottom = 1,
        kLeft = 2,
        kRight = 3
    };
    DeclarativeUI::SmartComponent* mReference = nullptr;
    int mDirection = kTop;
    float mOffset = 0.0f;
    bool mAdaptSize = false;
    bool mAdaptVisibility = true;
    DeclarativeUI::SmartComponent* mCondition = nullptr;
};

class RelativePositionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;

    RelativePositionner(const std::string& name, DeclarativeUI::SmartComponent* component,
                        std::vector<SRelativePositionnerInfo> rules);
    ~RelativePositionner() override;

    /** Creation function of "relative-positionner"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    /** One rule from a node's attributes. */
    static SRelativePositionnerInfo GetInfo(const Node* element, const std::string& name,
                                            DeclarativeUI::SShared& shared);

    void Reposition();
    void OnResized(DeclarativeUI::SmartComponent* /*component*/) override { Reposition(); }
    void OnMoved(DeclarativeUI::SmartComponent* /*component*/) override { Reposition(); }
    void OnStateChanged(DeclarativeUI::SmartComponent* /*component*/, bool /*showing*/) override { Reposition(); }
    void OnGUIBuilt() override { Reposition(); }
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    bool IsStopped() const { return mStopped; }

private:
    bool ApplyInfo(const SRelativePositionnerInfo& rule);

    DeclarativeUI::SmartComponent* mComponent;
    std::vector<SRelativePositionnerInfo> mRules;
    bool mStopped = false;
    bool mRepositioning = false;
};

/** Registers "relative-positionner". */
void RegisterRelativePositionnerActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
