#pragma once
// "dynalist": a container whose children are copies of one template child.
// The template stays hidden; copies ("elements", named by their index
// followed by the template's names) are added and removed through slots, get
// the signal connections the XML declares once, and are laid out as a column
// (through the flex base) or as a left-to-right grid; the list fits its
// height to them.

#include "widgets/layout/Flex.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
struct DynaListConnection
{
    std::string mSrc;
    std::string mSignal;
    std::string mDest;
    std::string mSlot;
};

struct DynaListAttributes
{
    /** 0 vertical, 1 grid. */
    int mDisplay = 0;
    int mPadding = 0;
    std::string mTemplateName;
    std::size_t mInitialCount = 0;
    std::vector<DynaListConnection> mConnections;
};

class DynaList : public DeclarativeUI::Flex, public DynaListAttributes
{
public:
    DynaList(const std::string& name, DynaListAttributes attributes);
    ~DynaList() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    static DynaListAttributes GetDynaListAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                                                    DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    /** The list's own layout runs on a resize (in place of the flex base's). */
    void resized() override;
    void OnResized(DeclarativeUI::SmartComponent* component) override;

    /** Grows or shrinks to `count` elements (a negative count is 0). */
    void Resize(int count);
    void EmplaceBack();
    void DeleteBack();
    void LayoutElements(std::size_t from);

    const std::vector<DeclarativeUI::SmartComponent*>& GetElements() const { return mElements; }
    DeclarativeUI::SmartComponent* GetTemplate() const { return mTemplate; }
    int EffectivePadding() const { return static_cast<int>(static_cast<float>(mPadding) * GetRenderScale()); }

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    /** A clone of a template component of a kind the list does not know; null for a plain component. */
    virtual std::unique_ptr<DeclarativeUI::SmartComponent> CreateCustomClone(DeclarativeUI::SmartComponent& source,
                                                                             const std::string& name);

private:
    std::unique_ptr<DeclarativeUI::SmartComponent> CloneComponent(DeclarativeUI::SmartComponent& source,
                                                                  const std::string& prefix);
    void DeleteLast();
    DeclarativeUI::SmartComponent* Resolve(DeclarativeUI::SmartComponent& element, const std::string& name);

    bool mLayingOut = false;
    std::vector<DeclarativeUI::SmartComponent*> mElements;
    DeclarativeUI::SmartComponent* mTemplate = nullptr;
};

void RegisterDynaList(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
