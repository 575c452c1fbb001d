#pragma once
// A type-erased callable that lives in a caller-provided buffer instead of on
// the heap. The engine's command queues keep commands in fixed entries of this
// kind, so handing work between the audio thread and a worker allocates
// nothing.

#include <new>
#include <type_traits>
#include <utility>

namespace Quilvane::stlutils
{
/** The interface of a callable stored in place. The storage that holds a
    `stack_function_impl` is the object itself: its virtual table pointer
    followed by the captured state. */
template <class R, class... Args>
class stack_function_base
{
public:
    /** Calls the stored callable. */
    virtual R invoke(Args... args) = 0;
    /** Copy-constructs this callable into raw storage (captured shared
        owners gain a reference). */
    virtual void copy_into(void* destination) const = 0;
    /** Move-constructs this callable into raw storage; this object keeps a
        moved-from state that only needs destroying. */
    virtual void move_into(void* destination) = 0;
    /** Destroys the stored callable (in place, or in place and freed). */
    virtual ~stack_function_base() = default;

    /** The callable stored at the start of a buffer filled by `copy_into`,
        `move_into` or `stack_function_impl::construct`. */
    static stack_function_base* from_storage(void* storage) noexcept
    {
        return std::launder(static_cast<stack_function_base*>(storage));
    }

protected:
    stack_function_base() = default;
    stack_function_base(const stack_function_base&) = default;
    stack_function_base(stack_function_base&&) = default;
    stack_function_base& operator=(const stack_function_base&) = delete;
    stack_function_base& operator=(stack_function_base&&) = delete;
};

/** One callable F held by value behind the `stack_function_base` interface. */
template <class F, class R, class... Args>
class stack_function_impl final : public stack_function_base<R, Args...>
{
public:
    using base_type = stack_function_base<R, Args...>;

    template <class G, class = std::enable_if_t<!std::is_same_v<std::decay_t<G>, stack_function_impl>>>
    explicit stack_function_impl(G&& function) : mFunction(std::forward<G>(function))
    {
    }

    stack_function_impl(const stack_function_impl&) = default;
    stack_function_impl(stack_function_impl&&) = default;

    /** Builds a callable in raw storage and answers it through its interface. */
    template <class G>
    static base_type* construct(void* storage, G&& function)
    {
        return static_cast<base_type*>(::new (storage) stack_function_impl(std::forward<G>(function)));
    }

    R invoke(Args... args) override { return mFunction(std::forward<Args>(args)...); }

    void copy_into(void* destination) const override { ::new (destination) stack_function_impl(*this); }

    void move_into(void* destination) override { ::new (destination) stack_function_impl(std::move(*this)); }

private:
    F mFunction;
};

/** True when the callable F, stored with its interface, fits into `Size`
    bytes aligned to `Align`. */
template <class F, std::size_t Size, std::size_t Align, class R, class... Args>
inline constexpr bool stack_function_fits_v = sizeof(stack_function_impl<F, R, Args...>) <= Size &&
                                              alignof(stack_function_impl<F, R, Args...>) <= Align;
} // namespace Quilvane::stlutils
