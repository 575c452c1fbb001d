// The render scope's floating-point environment: denormals flushed inside,
// the caller's environment given back after, whatever it was.

#include "DenormalFlush.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cfenv>
#include <cstdint>
#include <optional>
#include <string>

using Quilvane::ScopedDenormalFlush;

TEST(DenormalFlush, FlushesToZeroForItsScopeOnly)
{
    volatile float tiny = 1e-30f;
    volatile float scale = 1e-10f;
    {
        const ScopedDenormalFlush guard;
        const float product = tiny * scale;
        EXPECT_EQ(product, 0.0f);
    }
    const float product = tiny * scale;
    EXPECT_GT(product, 0.0f);
}

#if defined(__x86_64__)
namespace
{
/** The parts of the floating-point environment a render scope sets and restores. */
struct FloatEnvironment
{
    unsigned sse;
    unsigned x87Control;
    unsigned x87Flags;
};

FloatEnvironment ReadFloatEnvironment()
{
    std::fenv_t environment;
    std::fegetenv(&environment);
    return {environment.__mxcsr, environment.__control_word, environment.__status_word & 0x3Fu};
}

void SetX87Control(std::uint16_t word)
{
    asm volatile("fldcw %0" : : "m"(word));
}
} // namespace

TEST(DenormalFlush, RendersInTheDefaultEnvironmentAndGivesEveryCallerItsOwnBack)
{
    struct Caller
    {
        const char* name;
        void (*setUp)();
    };
    const Caller callers[] = {
        {"default environment", [] {}},
        {"SSE flags raised", [] { _mm_setcsr(_mm_getcsr() | 0x3Fu); }},
        {"SSE rounding toward zero, flushing", [] { _mm_setcsr(_mm_getcsr() | 0x6000u | 0x8040u); }},
        {"rounding upward in both units", [] { std::fesetround(FE_UPWARD); }},
        {"x87 flags raised", [] { std::feraiseexcept(FE_OVERFLOW | FE_INEXACT); }},
        {"x87 double precision", [] { SetX87Control(0x027F); }},
    };
    // Each scope on its own, and scopes one after another opened with one check made
    // before the first (as a host block's slices are): each sets the same environment.
    enum class Opening
    {
        kOwnCheck,
        kOneCheckBeforeAll
    };
    for (const Opening opening : {Opening::kOwnCheck, Opening::kOneCheckBeforeAll})
    {
        for (const Caller& caller : callers)
        {
            const std::string name =
                std::string(caller.name) + (opening == Opening::kOwnCheck ? ", own check" : ", one check");
            std::fenv_t original;
            std::fegetenv(&original);
            caller.setUp();
            const FloatEnvironment before = ReadFloatEnvironment();
            const bool x87AtDefaults = ScopedDenormalFlush::X87AtDefaults();
            for (int scope = 0; scope < 3; ++scope)
            {
                {
                    std::optional<ScopedDenormalFlush> flush;
                    if (opening == Opening::kOwnCheck)
                        flush.emplace();
                    else
                        flush.emplace(x87AtDefaults);
                    const FloatEnvironment inside = ReadFloatEnvironment();
                    EXPECT_EQ(0x9FC0u, inside.sse) << name << ", scope " << scope;
                    EXPECT_EQ(0x037Fu, inside.x87Control) << name << ", scope " << scope;
                    EXPECT_EQ(0u, inside.x87Flags) << name << ", scope " << scope;
                    EXPECT_TRUE(ScopedDenormalFlush::IsFlushing()) << name;
                    volatile float tiny = 1e-39f;
                    EXPECT_EQ(0.0f, tiny * 0.5f) << name;
                    // What the render raises or changes stays inside the scope.
                    std::feraiseexcept(FE_OVERFLOW | FE_INVALID | FE_INEXACT);
                    SetX87Control(scope == 1 ? 0x027F : 0x0C7F);
                }
                const FloatEnvironment after = ReadFloatEnvironment();
                EXPECT_EQ(before.sse, after.sse) << name << ", scope " << scope;
                EXPECT_EQ(before.x87Control, after.x87Control) << name << ", scope " << scope;
                EXPECT_EQ(before.x87Flags, after.x87Flags) << name << ", scope " << scope;
            }
            std::fesetenv(&original);
        }
    }
}

TEST(DenormalFlush, TellsTheEnvironmentAScopeSetsFromEveryOther)
{
    // Each case sets an environment up and answers what IsScopeEnvironment says in it;
    // the caller's environment is put back after each.
    struct Case
    {
        const char* name;
        bool scopeEnvironment;
        bool (*ask)();
    };
    const Case cases[] = {
        {"the default environment", false, [] { return ScopedDenormalFlush::IsScopeEnvironment(); }},
        {"inside a scope", true,
         [] {
             const ScopedDenormalFlush flush;
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"inside a scope opened with a caller's check", true,
         [] {
             const ScopedDenormalFlush flush(ScopedDenormalFlush::X87AtDefaults());
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"inside a scope opened over double precision", true,
         [] {
             SetX87Control(0x027F);
             const ScopedDenormalFlush flush;
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"inside a scope, SSE flags raised since", true,
         [] {
             const ScopedDenormalFlush flush;
             _mm_setcsr(_mm_getcsr() | 0x3Fu);
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"both flush bits set by hand", true,
         [] {
             _mm_setcsr(0x1F80u | 0x8040u);
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"flush-to-zero without denormals-are-zero", false,
         [] {
             _mm_setcsr(0x1F80u | 0x8000u);
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"inside a scope, SSE rounding toward zero since", false,
         [] {
             const ScopedDenormalFlush flush;
             _mm_setcsr(_mm_getcsr() | 0x6000u);
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"inside a scope, an SSE exception unmasked since", false,
         [] {
             const ScopedDenormalFlush flush;
             _mm_setcsr(_mm_getcsr() & ~0x0200u);
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"inside a scope, an x87 flag raised since", false,
         [] {
             const ScopedDenormalFlush flush;
             std::feraiseexcept(FE_INEXACT);
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
        {"inside a scope, x87 double precision since", false,
         [] {
             const ScopedDenormalFlush flush;
             SetX87Control(0x027F);
             return ScopedDenormalFlush::IsScopeEnvironment();
         }},
    };
    for (const Case& c : cases)
    {
        std::fenv_t original;
        std::fegetenv(&original);
        const bool answer = c.ask();
        std::fesetenv(&original);
        EXPECT_EQ(c.scopeEnvironment, answer) << c.name;
    }
    EXPECT_FALSE(ScopedDenormalFlush::IsScopeEnvironment()) << "the test's own environment after the cases";
}

#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER)
TEST(DenormalFlushDeathTest, AScopeOpenedWithAStaleX87CheckStopsTheSanitizedProgram)
{
    EXPECT_DEATH(
        {
            const bool x87AtDefaults = ScopedDenormalFlush::X87AtDefaults();
            std::feraiseexcept(FE_INEXACT);
            const ScopedDenormalFlush flush(x87AtDefaults);
        },
        "stale x87 check \\(checked at defaults, now not\\)");
}
#endif
#endif
