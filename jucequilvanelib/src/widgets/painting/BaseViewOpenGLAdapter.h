#pragma once
// The parent of a view built for a slot: it makes sure its children receive
// the context-created notification on the first frame it renders.

#include "DeclarativeUI/SmartComponent.h"

#include <atomic>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class BaseViewOpenGLAdapter : public DeclarativeUI::SmartComponent
{
public:
    explicit BaseViewOpenGLAdapter(const std::string& name);

    /** Sends the context-created notification once, when none was sent yet. */
    void RenderOpenGLWithinParentContext() override;
    /** Records the notification and forwards it to the direct children. */
    void OnOpenGLContextCreated() override;
    bool WasContextCreatedSent() const { return mContextCreatedSent.load(); }

private:
    std::atomic<bool> mContextCreatedSent{false};
};
} // namespace Quilvane::JuceQuilvaneLib
