#pragma once
// The copy selector: copy and paste over a group of copy icons (one per
// copyable block). In copy mode a click on an icon takes that block as the
// source ("Copy" with its index) and turns every icon to paste mode; a
// click on another icon then pastes there ("Paste" with the destination's
// index, "PasteFrom" with source and destination); a click on the source
// again, or "Reset", goes back to copy mode. Each icon's "UpdateStatus"
// hears (index from 0, status): 0 idle, 1 paste target, 3 copy source.

#include "actions/ActionSupport.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
}
class CopyIcon;

class CopySelector : public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::Signals,
                     public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;
    enum Status
    {
        kIdle = 0,
        kTarget = 1,
        kHighlighted = 2,
        kSource = 3
    };

    CopySelector(const std::string& name, std::vector<DeclarativeUI::SmartComponent*> icons, std::string copyGlyph,
                 std::string pasteGlyph);
    ~CopySelector() override;

    /** Creation function of "copyselector": children "icon" with "name";
        "copy-glyph" and "paste-glyph". Throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** What a click on the icon of that index (from 0) does. */
    void Click(int index);
    void Reset();
    /** 0 copy, 1 paste. */
    int GetMode() const { return mSource < 0 ? 0 : 1; }
    int GetSource() const { return mSource; }

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void ShowMode();

    std::vector<DeclarativeUI::SmartComponent*> mIcons;
    std::string mCopyGlyph;
    std::string mPasteGlyph;
    int mSource = -1;
    DeclarativeUI::SignalOf<void(int)> mCopySignal;
    DeclarativeUI::SignalOf<void(int)> mPasteSignal;
    DeclarativeUI::SignalOf<void(int, int)> mPasteFromSignal;
    DeclarativeUI::SignalOf<void()> mCancelSignal;
    ActionSupport::AliveToken<CopySelector> mAlive{this};
};

/** Registers "copyselector". */
void RegisterCopySelectorActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
