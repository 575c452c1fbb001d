#include "ThreadName.h"

#include <pthread.h>

#include <string>

void SetCurrentThreadName(const char* name, std::size_t length)
{
    // The kernel keeps 15 bytes plus the terminating zero.
    constexpr std::size_t kMaxBytes = 15;
    if (name == nullptr)
        length = 0;
    std::size_t cut = length;
    if (cut > kMaxBytes)
    {
        cut = kMaxBytes;
        // Do not split a UTF-8 sequence: step back over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
    }
    const std::string text(name ? name : "", cut);
    pthread_setname_np(pthread_self(), text.c_str());
}
