#pragma once
// The data dispatcher: an action over parameters only. In block mode it cuts
// the bytes of a data parameter into consecutive blocks, each written to its
// own target parameter when the data changes (4 bytes: a float value, 1 byte:
// a value of 0 to 255 scaled to 0 .. 1, any other size: raw bytes), and can
// rebuild the data from the targets when one of them changes. In forward
// mode it copies the value of one parameter to another, with an optional
// condition on the destination's value and an index offset for discrete
// parameters.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
} // namespace DeclarativeUI

class DataDispatcher : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;
    /** A target parameter id and a size in bytes; the id kSkip marks a region
        that is passed over. */
    using Block = std::pair<unsigned, int>;
    static constexpr unsigned kSkip = 0xFFFFFFFFu;

    struct Settings
    {
        unsigned mDataParam = 0;
        bool mBlockMode = true;
        std::vector<Block> mBlocks;
        std::vector<std::uint8_t> mChecks;
        float mIfDestEquals = -1.f;
        float mDestOffset = 0.f;
        bool mRebuildOnChildChange = false;
    };

    DataDispatcher(DeclarativeUI::IParameterControllerGenerator* generator, const std::string& name, Settings settings);
    ~DataDispatcher() override;

    /** Creation function of "data_dispatcher". */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    /** Appends the blocks of the element's "data_block" children and their checks. */
    static void GetDispatchDataBlocks(const Node* element, DeclarativeUI::SShared& shared, std::vector<Block>& blocks,
                                      std::vector<std::uint8_t>& checks);

    void UpdateViewFromModel(int index) override;

    const Settings& GetSettings() const { return mSettings; }

private:
    void Dispatch();
    void Forward();
    void UpdateViewWhenChildrenChange();
    DeclarativeUI::IParameterController* Controller(unsigned paramId) const;

    Settings mSettings;
    bool mBusy = false;
};

/** Registers "data_dispatcher". */
void RegisterDataDispatcherActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
