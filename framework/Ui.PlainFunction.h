#pragma once
// PlainFunction<R(A...)>: a callable of one signature for small callables that are copied as bytes
// (lambdas that capture member pointers or nothing): held in place, called through one function pointer.
//
// The property tables of the framework and toolkit hold two accessors for each of some hundreds of
// published properties. As std::function, every accessor's type brought a manager function and its
// run-time type name into each program, together a tenth of its size; this holds the same callables
// with neither. A callable that does not fit (too large, or one that needs its copy constructor or
// destructor run) is refused when compiling.
#include <cstddef>
#include <concepts>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace Ui {

template <typename Signature>
class PlainFunction;

template <typename R, typename... A>
class PlainFunction<R(A...)> {
public:
    // Two member function pointers' worth.
    static constexpr std::size_t Capacity = 32;

    PlainFunction() = default;
    PlainFunction(std::nullptr_t) {}

    template <typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, PlainFunction> && std::is_invocable_r_v<R, const F&, A...>)
    PlainFunction(F callable) {
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "PlainFunction holds only callables that are copied as bytes");
        static_assert(sizeof(F) <= Capacity && alignof(F) <= alignof(std::max_align_t),
                      "PlainFunction's storage is too small for this callable");
        ::new (static_cast<void*>(FStorage)) F(callable);
        FCall = [](const void* storage, A... args) -> R {
            return std::invoke(*std::launder(static_cast<const F*>(storage)), std::forward<A>(args)...);
        };
    }

    explicit operator bool() const { return FCall != nullptr; }
    R operator()(A... args) const { return FCall(FStorage, std::forward<A>(args)...); }

private:
    R (*FCall)(const void*, A...) = nullptr;
    alignas(std::max_align_t) unsigned char FStorage[Capacity] = {};
};

}  // namespace Ui
