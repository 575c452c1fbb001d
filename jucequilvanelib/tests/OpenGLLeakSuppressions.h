#pragma once
// The toolkit keeps the X visual description of every context it attaches;
// that record is not ours to free. The leak checker reads this hook once per
// process: each test file that attaches contexts includes it, and a program
// of several such files holds one copy of it.

extern "C" inline __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:juce::OpenGLContext::CachedImage::CachedImage\n";
}
