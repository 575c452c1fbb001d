#include "widgets/painting/BaseViewOpenGLAdapter.h"

namespace Quilvane::JuceQuilvaneLib
{
BaseViewOpenGLAdapter::BaseViewOpenGLAdapter(const std::string& name) : SmartComponent(name)
{
    mRendersWithOpenGL = true;
}

void BaseViewOpenGLAdapter::RenderOpenGLWithinParentContext()
{
    if (!mContextCreatedSent.load())
        OnOpenGLContextCreated();
}

void BaseViewOpenGLAdapter::OnOpenGLContextCreated()
{
    mContextCreatedSent.store(true);
    SmartComponent::OnOpenGLContextCreated();
}
} // namespace Quilvane::JuceQuilvaneLib
