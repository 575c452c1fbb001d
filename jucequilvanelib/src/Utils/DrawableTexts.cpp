#include "Utils/DrawableTexts.h"

#include <cstring>
#include <new>

namespace Quilvane::JuceQuilvaneLib
{
std::unique_ptr<juce::DrawableText> MakeDrawableText()
{
    // Freed by the unique_ptr's delete: the drawable has no allocation functions of its
    // own, so the global ones pair up.
    void* memory = ::operator new(sizeof(juce::DrawableText));
    std::memset(memory, 0, sizeof(juce::DrawableText));
    // The zeros are read by the constructor: the compiler must not take them for stores
    // to an object whose lifetime has not begun, and drop them.
    asm volatile("" : : "r"(memory) : "memory");
    try
    {
        return std::unique_ptr<juce::DrawableText>(new (memory) juce::DrawableText());
    }
    catch (...)
    {
        ::operator delete(memory);
        throw;
    }
}
} // namespace Quilvane::JuceQuilvaneLib
