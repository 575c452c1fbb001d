#pragma once
// A process that holds many descriptors, as a host full of plug-ins and files
// does: the limit of open descriptors raised, /dev/null held open many times
// so that whatever opens next gets numbers above them, and which of many
// connections their server has closed.

#include <chrono>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport
{
/** Raises the soft limit of open descriptors to at least `needed`; false when the hard limit is lower. */
inline bool AllowDescriptors(rlim_t needed)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        return false;
    limit.rlim_cur = needed;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

/** Descriptors of /dev/null held for its life. */
class HeldDescriptors
{
public:
    explicit HeldDescriptors(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                break;
            mHeld.push_back(descriptor);
        }
    }
    ~HeldDescriptors()
    {
        for (const int descriptor : mHeld)
            ::close(descriptor);
    }
    HeldDescriptors(const HeldDescriptors&) = delete;
    HeldDescriptors& operator=(const HeldDescriptors&) = delete;
    std::size_t Count() const { return mHeld.size(); }

private:
    std::vector<int> mHeld;
};
/** Which of the connections their peer has closed (end of stream or reset), waiting at
    most `limit` for `expected` of them; the others are open still. Reads at most a byte
    of each closed one. */
inline std::vector<bool> ClosedByPeer(const std::vector<int>& connections, std::size_t expected,
                                      std::chrono::milliseconds limit)
{
    std::vector<bool> closed(connections.size(), false);
    std::size_t count = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (count < expected && std::chrono::steady_clock::now() < end)
    {
        std::vector<pollfd> waits;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < connections.size(); ++i)
            if (!closed[i])
            {
                waits.push_back(pollfd{connections[i], POLLIN, 0});
                which.push_back(i);
            }
        if (::poll(waits.data(), waits.size(), 50) <= 0)
            continue;
        for (std::size_t k = 0; k < waits.size(); ++k)
        {
            char byte = 0;
            if (waits[k].revents != 0 && ::recv(connections[which[k]], &byte, 1, MSG_DONTWAIT) <= 0)
            {
                closed[which[k]] = true;
                ++count;
            }
        }
    }
    return closed;
}
} // namespace testsupport
