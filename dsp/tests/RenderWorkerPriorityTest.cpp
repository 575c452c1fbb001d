// When the system refuses the render workers a real-time policy, they run at
// normal priority and the refusal is logged once per process. (A test file of
// its own: the "once" is per process.)

#include "../../basictools/tests/ThreadCounting.h"

#include "../../basictools/tests/LogLinesCapture.h"
#include "render/MultiThreadedEngineRenderer.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <vector>

using Quilvane::engine::EngineRenderer;

namespace
{
/** Drops the calling thread's right to raise its priority (threads it starts
    inherit that); false when the capability calls fail. */
bool DropNiceCapability()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << CAP_SYS_NICE;
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

TEST(RenderWorkerPriority, RefusedRealTimeRunsAtNormalPriorityAndIsLoggedOnce)
{
    testsupport::LogLinesCapture capture({"audio_engine"});
    REQUIRE_LOG_LINES(capture);

    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_RTPRIO, &oldLimit), 0);
    rlimit noRealtime = oldLimit;
    noRealtime.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_RTPRIO, &noRealtime), 0);

    bool dropped = false;
    std::vector<int> policies;
    // A thread of its own gives up the capability, so the test process keeps it.
    std::thread refused([&] {
        dropped = DropNiceCapability();
        if (!dropped)
            return;
        for (int round = 0; round < 2; ++round)
        {
            EngineRenderer renderer;
            for (std::size_t worker = 0; worker < 3; ++worker)
            {
                // The worker records its id before it asks for a policy: wait
                // until it has named itself, after the request.
                pid_t tid = 0;
                for (int attempt = 0; attempt < 1000; ++attempt)
                {
                    tid = renderer.GetWorkerThreadId(worker);
                    if (tid != 0 && threads::Name(tid) == "Processing Thre")
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                policies.push_back(::sched_getscheduler(tid));
            }
        }
    });
    refused.join();
    ::setrlimit(RLIMIT_RTPRIO, &oldLimit);
    if (!dropped)
        GTEST_SKIP() << "cannot drop the capability in this environment";

    ASSERT_EQ(policies.size(), 6u);
    for (int policy : policies)
        EXPECT_EQ(policy, SCHED_OTHER);
    // Once per process: the first run logs it, a repeated run of the test in
    // the same process logs nothing more.
    static int runs = 0;
    EXPECT_EQ(capture.LinesWith("real-time scheduling refused").size(), runs++ == 0 ? 1u : 0u);
}
