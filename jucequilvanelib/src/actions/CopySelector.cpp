#include "actions/CopySelector.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "widgets/controls/CopyIcon.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

CopySelector::CopySelector(const std::string& name, std::vector<ui::SmartComponent*> icons, std::string copyGlyph,
                           std::string pasteGlyph)
    : ISmartComponentListener(name), mIcons(std::move(icons)), mCopyGlyph(std::move(copyGlyph)),
      mPasteGlyph(std::move(pasteGlyph))
{
    RegisterSignal("Copy", ui::e_void_int, &mCopySignal);
    RegisterSignal("Paste", ui::e_void_int, &mPasteSignal);
    RegisterSignal("PasteFrom", ui::e_void_int_int, &mPasteFromSignal);
    RegisterSignal("Cancel", ui::e_void_void, &mCancelSignal);
    RegisterSlot("Click", ui::e_void_int,
                 ui::SlotFunction<void(int)>(mAlive.Guard([](CopySelector& self, int index) { self.Click(index); })));
    RegisterSlot("Reset", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](CopySelector& self) { self.Reset(); })));
    for (ui::SmartComponent* icon : mIcons)
        icon->AddListener(this);
    ShowMode();
}

CopySelector::~CopySelector()
{
    for (ui::SmartComponent* icon : mIcons)
        if (icon != nullptr)
            icon->RemoveListener(this);
}

ui::ISmartComponentListener* CopySelector::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    auto icons = ActionSupport::ListedComponents(element, "icon", name, shared);
    if (icons.empty())
        QUILVANE_THROW("copyselector " + name + ": no icon");
    const auto text = [&](const char* attribute, const char* fallback) {
        const auto* found = element->first_attribute(attribute);
        return found != nullptr ? shared.Substitute(found->value()) : std::string(fallback);
    };
    return new CopySelector(name, std::move(icons), text("copy-glyph", "C"), text("paste-glyph", "P"));
}

void CopySelector::Click(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mIcons.size() ||
        mIcons[static_cast<std::size_t>(index)] == nullptr)
        return;
    if (mSource < 0)
    {
        mSource = index;
        ShowMode();
        if (auto* icon = dynamic_cast<CopyIcon*>(mIcons[static_cast<std::size_t>(index)]))
            icon->StartFlash();
        mCopySignal(index);
        return;
    }
    const int source = mSource;
    mSource = -1;
    ShowMode();
    if (index == source)
    {
        mCancelSignal();
        return;
    }
    mPasteSignal(index);
    mPasteFromSignal(source, index);
}

void CopySelector::Reset()
{
    mSource = -1;
    ShowMode();
}

void CopySelector::ShowMode()
{
    const int mode = GetMode();
    for (std::size_t i = 0; i < mIcons.size(); ++i)
    {
        ui::SmartComponent* icon = mIcons[i];
        if (icon == nullptr)
            continue;
        const bool source = static_cast<int>(i) == mSource;
        if (auto* copyIcon = dynamic_cast<CopyIcon*>(icon))
            copyIcon->SetMode(mode);
        icon->SetText(mode == 0 || source ? mCopyGlyph : mPasteGlyph);
    }
    for (std::size_t i = 0; i < mIcons.size(); ++i)
    {
        const int status = mode == 0 ? kIdle : (static_cast<int>(i) == mSource ? kSource : kTarget);
        for (ui::SmartComponent* icon : mIcons)
        {
            ui::SignalInfo info;
            if (icon != nullptr && icon->GetSlot("UpdateStatus", info) && info.mKind == ui::e_void_int_int)
                boost::any_cast<ui::SlotFunction<void(int, int)>>(info.mObject)(static_cast<int>(i), status);
        }
    }
}

void CopySelector::OnClick(ui::SmartComponent* component)
{
    const auto found = std::find(mIcons.begin(), mIcons.end(), component);
    if (found != mIcons.end())
        Click(static_cast<int>(found - mIcons.begin()));
}

void CopySelector::OnComponentDeleted(ui::SmartComponent* component)
{
    std::replace(mIcons.begin(), mIcons.end(), component, static_cast<ui::SmartComponent*>(nullptr));
    ISmartComponentListener::OnComponentDeleted(component);
}

void RegisterCopySelectorActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("copyselector", &CopySelector::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
