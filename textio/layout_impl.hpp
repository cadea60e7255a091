// Templates of layout.hpp: turning the arguments of a write into Values.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "textio/fatal.hpp"

namespace textio {

// Appends the records of one write to `out`, each followed by '\n'.
void format_append(std::string& out, std::string_view layout, std::span<const Value> values);
// Writes the records of one write to `os`, each followed by '\n'.
void write_values(std::ostream& os, std::string_view layout, std::span<const Value> values);
// Throws Fatal when `os` failed (a line was not written).
void check_written(std::ostream& os);
// The free-format line of the values (no newline).
std::string free_format_values(std::span<const Value> values);

namespace detail {

template <class T>
struct is_value_range : std::false_type {};
template <class T, class Alloc>
struct is_value_range<std::vector<T, Alloc>> : std::true_type {};
template <class T, std::size_t N>
struct is_value_range<std::span<T, N>> : std::true_type {};
template <class T, std::size_t N>
struct is_value_range<std::array<T, N>> : std::true_type {};

template <class T>
inline constexpr bool is_range_v = is_value_range<std::remove_cvref_t<T>>::value;

[[noreturn]] void integer_out_of_range(long long v);

template <class T>
Value to_value(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
        return Value(v);
    } else if constexpr (std::is_same_v<U, long double>) {
        return Value(static_cast<double>(v));
    } else if constexpr (std::is_same_v<U, char>) {
        return Value(std::string_view(&v, 1));  // one character is a text of length 1
    } else if constexpr (std::is_same_v<U, bool>) {
        return Value(static_cast<int32_t>(v));
    } else if constexpr (std::is_integral_v<U>) {
        if constexpr (std::is_signed_v<U>) {
            if (static_cast<long long>(v) < std::numeric_limits<int32_t>::min() ||
                static_cast<long long>(v) > std::numeric_limits<int32_t>::max())
                integer_out_of_range(static_cast<long long>(v));
        } else {
            if (static_cast<unsigned long long>(v) >
                static_cast<unsigned long long>(std::numeric_limits<int32_t>::max()))
                integer_out_of_range(static_cast<long long>(v));
        }
        return Value(static_cast<int32_t>(v));
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        return Value(std::string_view(v));
    } else {
        static_assert(!sizeof(U), "layout values are integers, float, double or texts");
    }
}

template <class T>
void append_value(std::vector<Value>& out, const T& v) {
    if constexpr (is_range_v<T>) {
        for (const auto& e : v) out.push_back(to_value(e));
    } else {
        out.push_back(to_value(v));
    }
}

// Calls f with a span of the Values of args: on the stack when no argument is a range.
template <class F, class... Args>
decltype(auto) with_values(F&& f, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return f(std::span<const Value>());
    } else if constexpr ((is_range_v<Args> || ...)) {
        std::vector<Value> values;
        (append_value(values, args), ...);
        return f(std::span<const Value>(values));
    } else {
        const std::array<Value, sizeof...(Args)> values{to_value(args)...};
        return f(std::span<const Value>(values));
    }
}

}  // namespace detail

template <class... Args>
std::string format(std::string_view layout, const Args&... args) {
    std::string out;
    detail::with_values([&](std::span<const Value> v) { format_append(out, layout, v); }, args...);
    if (!out.empty()) out.pop_back();  // the newline of the last record
    return out;
}

template <class... Args>
void write(std::ostream& os, std::string_view layout, const Args&... args) {
    detail::with_values([&](std::span<const Value> v) { write_values(os, layout, v); }, args...);
}

template <class... Args>
std::string free_format(const Args&... args) {
    return detail::with_values([](std::span<const Value> v) { return free_format_values(v); },
                               args...);
}

template <class... Args>
void write_free(std::ostream& os, const Args&... args) {
    os << free_format(args...) << '\n';
    check_written(os);
}

}  // namespace textio
