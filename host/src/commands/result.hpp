#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vestora::commands {

// The single error text a native command hands back to the page; the bridge
// rejects the page's call with exactly this text.
struct CommandError {
    std::string text;
};

// Outcome of a native command: either the value the bridge turns into the
// JSON result, or the CommandError it turns into the rejection.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(CommandError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }

    // Only valid when ok().
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }

    // Only valid when !ok().
    const std::string& error() const { return std::get<1>(state_).text; }

private:
    std::variant<T, CommandError> state_;
};

// Outcome of a command whose success carries no value (JSON null on the page).
// (Not named "Status": Xlib defines that as a macro.)
using NullResult = Result<std::monostate>;

inline NullResult null_result() { return std::monostate{}; }

}  // namespace vestora::commands
