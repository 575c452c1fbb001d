#pragma once
// A row of buttons as mutually exclusive tabs: exactly one is on, and the
// components of the active tab are shown while those of the others are hidden.

#include "Midi/Controllers/SysexComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Quilvane::WrapperLib
{
class SysexButton;

class SysexTabGroup : public ISysexAction
{
public:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    explicit SysexTabGroup(std::string_view name);
    ~SysexTabGroup() override;

    void OnBuildFinished(SysexShared& shared) override;
    /** Reads "all-off-idx", the "default" child and every "controller" child. */
    void SetAttributes(const rapidxml::xml_node<>& element, SysexShared& shared);
    void SetState(std::uint64_t index, bool force, bool notify);
    std::uint64_t GetCurrentIndex() const { return mCurrentIndex; }

private:
    struct TabEntry
    {
        std::set<SysexComponent*> mComponents;
        std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::SignalOf<void(int)>> mActivated;
    };
    void ParseControllerChild(const rapidxml::xml_node<>& element, SysexShared& shared);
    TabEntry* EntryOf(std::uint64_t index);

    std::vector<SysexButton*> mButtons;
    std::map<SysexButton*, TabEntry> mTabs;
    std::uint64_t mCurrentIndex = kNone;
    std::int64_t mDefaultIndex = 0;
    std::uint64_t mAllOffIndex = kNone;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void(int)> mStateChanged;
};
} // namespace Quilvane::WrapperLib
