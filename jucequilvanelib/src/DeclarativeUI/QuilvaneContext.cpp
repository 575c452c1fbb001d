#include "DeclarativeUI/QuilvaneContext.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
QuilvaneContext::QuilvaneContext() = default;
QuilvaneContext::~QuilvaneContext() = default;
void QuilvaneContext::FitSharedImage()
{
}
void QuilvaneContext::ReleaseShaderCache()
{
}
void QuilvaneContext::SetClipRegion(int, int, int, int)
{
}
void QuilvaneContext::PopClipRegion()
{
}
void QuilvaneContext::ApplyClipRegion() const
{
}
void QuilvaneContext::RefreshRenderBuffer()
{
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
