#pragma once
// A VST3 instance of the loaded module, made through its VST3 factory (see
// Vst3Companion.cpp); the host's VST2 code needs none of the VST3 headers.

#include <memory>

class Vst3Companion
{
public:
    /** Takes the factory of the loaded `library` and makes and initialises
        one component with it; throws when any of that fails. */
    explicit Vst3Companion(void* library);
    /** Closes what is still open: the instance, then the factory. */
    ~Vst3Companion();
    Vst3Companion(const Vst3Companion&) = delete;
    Vst3Companion& operator=(const Vst3Companion&) = delete;

    /** Terminates and releases the component (once). */
    void CloseInstance();
    /** Releases the factory, the host's last reference to it (once). */
    void ReleaseFactory();

private:
    struct Parts;
    std::unique_ptr<Parts> mParts;
};
