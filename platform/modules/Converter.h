/*
 * Maps JSON values to native types through one Converter specialisation per type. Each checks the
 * JSON kind and throws ConversionError through cannotConvert on a mismatch. The list and optional
 * forms call their element type's converter, so types nest, such as a list of optional numbers.
 * Each also gives a readable typeName, which the error messages use.
 */
#pragma once
// Conversion of script values (JSON) to the native types that properties and function arguments
// declare. A value that does not fit throws ConversionError; nothing is coerced (no number for a
// text, no text for a flag).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/modules/ConversionError.h"

namespace platform::modules {

template <class T>
struct Converter;

namespace detail {
inline std::string shortDump(const nlohmann::json& value) {
  std::string text = value.dump();
  // Keeps messages short: a dump longer than 60 characters becomes its first 57 plus "...".
  return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}
[[noreturn]] inline void cannotConvert(const nlohmann::json& value, const std::string& typeName) {
  throw ConversionError("Cannot convert '" + shortDump(value) + "' to " + typeName);
}
}  // namespace detail

template <>
struct Converter<bool> {
  static constexpr bool isOptional = false;
  static std::string typeName() { return "flag"; }
  static bool convert(const nlohmann::json& value) {
    if (!value.is_boolean()) detail::cannotConvert(value, typeName());
    return value.get<bool>();
  }
};

template <>
struct Converter<std::string> {
  static constexpr bool isOptional = false;
  static std::string typeName() { return "text"; }
  static std::string convert(const nlohmann::json& value) {
    if (!value.is_string()) detail::cannotConvert(value, typeName());
    return value.get<std::string>();
  }
};

template <>
struct Converter<std::int64_t> {
  static constexpr bool isOptional = false;
  static std::string typeName() { return "64-bit integer"; }
  static std::int64_t convert(const nlohmann::json& value) {
    // Signed JSON integers pass as they are; unsigned ones pass only up to INT64_MAX, so 2^63 is
    // refused.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    }
    // Script numbers are doubles: accept whole ones inside the 64-bit range.
    if (value.is_number_float()) {
      const double d = value.get<double>();
      // The bounds are -2^63 inclusive and 2^63 exclusive, the exact doubles at the ends of the
      // range. So 3.0 gives 3, while 3.5, 1e19 and NaN are refused.
      if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<std::int64_t>(d);
    }
    detail::cannotConvert(value, typeName());
  }
};

template <>
struct Converter<double> {
  static constexpr bool isOptional = false;
  static std::string typeName() { return "number"; }
  static double convert(const nlohmann::json& value) {
    if (!value.is_number()) detail::cannotConvert(value, typeName());
    // Integers are accepted too and widened to double.
    return value.get<double>();
  }
};

template <class T>
struct Converter<std::vector<T>> {
  static constexpr bool isOptional = false;
  static std::string typeName() { return "list of " + Converter<T>::typeName() + "s"; }
  static std::vector<T> convert(const nlohmann::json& value) {
    if (!value.is_array()) detail::cannotConvert(value, typeName());
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) {
      try {
        out.push_back(Converter<T>::convert(element));
      } catch (const ConversionError&) {
        // A failing element reports the whole list and its type, e.g. [1,"x"] as a list of
        // numbers, not the element alone.
        detail::cannotConvert(value, typeName());
      }
    }
    return out;
  }
};

// Absent (null) converts to none; anything else must convert to T.
template <class T>
struct Converter<std::optional<T>> {
  // Only this form sets isOptional, as the one converter that accepts null.
  static constexpr bool isOptional = true;
  static std::string typeName() { return "optional " + Converter<T>::typeName(); }
  static std::optional<T> convert(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    try {
      return Converter<T>::convert(value);
    } catch (const ConversionError&) {
      // The inner error is replaced so that the message names the optional type.
      detail::cannotConvert(value, typeName());
    }
  }
};

}  // namespace platform::modules
