#pragma once
// An asynchronous function of a module: its name and a body with typed arguments. The framework
// runs it on the shared serial queue; it resolves when the body returns and is rejected with the
// CodedError that the body (or argument conversion) throws.
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/modules/CodedError.h"
#include "platform/modules/Converter.h"
#include "platform/modules/FunctionTraits.h"

namespace platform::modules {

class AsyncFunctionDefinition {
 public:
  // Converts the script's argument list and runs the body.
  using Invoke = std::function<void(const nlohmann::json& arguments)>;

  // The body is `(A1 a1, A2 a2, ...) -> void`; each script argument is converted to its type.
  template <class F>
  static AsyncFunctionDefinition make(std::string name, F body) {
    using Traits = FunctionTraits<F>;
    using Arguments = typename Traits::Arguments;
    static_assert(std::is_void_v<typename Traits::Result>, "an asynchronous function resolves with no value");
    Invoke invoke = [name, body = std::move(body)](const nlohmann::json& arguments) {
      const std::size_t given = arguments.is_array() ? arguments.size() : 0;
      if (given != Traits::arity) {
        throw CodedError("ERR_ARGUMENT_COUNT", "Function '" + name + "' takes " + std::to_string(Traits::arity) +
                                                   " argument(s), " + std::to_string(given) + " given");
      }
      auto converted = convertArguments<Arguments>(name, arguments, std::make_index_sequence<Traits::arity>{});
      std::apply(body, std::move(converted));
    };
    return AsyncFunctionDefinition(std::move(name), Traits::arity, std::move(invoke));
  }

  const std::string& name() const { return name_; }
  std::size_t argumentCount() const { return argumentCount_; }
  const Invoke& invoke() const { return invoke_; }

 private:
  AsyncFunctionDefinition(std::string name, std::size_t argumentCount, Invoke invoke)
      : name_(std::move(name)), argumentCount_(argumentCount), invoke_(std::move(invoke)) {}

  template <class Arguments, std::size_t... I>
  static Arguments convertArguments(const std::string& name, const nlohmann::json& arguments,
                                    std::index_sequence<I...>) {
    return Arguments{convertArgument<std::tuple_element_t<I, Arguments>>(name, arguments, I)...};
  }
  template <class T>
  static T convertArgument(const std::string& name, const nlohmann::json& arguments, std::size_t index) {
    try {
      return Converter<T>::convert(arguments[index]);
    } catch (const ConversionError& error) {
      throw CodedError("ERR_ARGUMENT_CAST",
                       "Argument " + std::to_string(index) + " of function '" + name + "': " + error.what());
    }
  }

  std::string name_;
  std::size_t argumentCount_;
  Invoke invoke_;
};

}  // namespace platform::modules
