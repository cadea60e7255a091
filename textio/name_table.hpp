// The names of an enumeration's values, both ways, from one table:
//
//   constexpr textio::Named<Format> kFormatNames[] = {{Format::smc, "smc"}, {Format::csv, "csv"}};
//   textio::name_of(kFormatNames, Format::csv)  -> "csv"
//   textio::value_named(kFormatNames, "smc")    -> Format::smc ("tbl": std::nullopt)
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace textio {

template <class E>
struct Named {
    E value;
    std::string_view name;
};

// The name of `v`; empty for a value the table does not hold.
template <class E, std::size_t N>
constexpr std::string_view name_of(const Named<E> (&table)[N], E v) {
    for (const Named<E>& e : table)
        if (e.value == v) return e.name;
    return {};
}

// The value named `name` exactly; std::nullopt for any other name.
template <class E, std::size_t N>
constexpr std::optional<E> value_named(const Named<E> (&table)[N], std::string_view name) {
    for (const Named<E>& e : table)
        if (e.name == name) return e.value;
    return std::nullopt;
}

}  // namespace textio
