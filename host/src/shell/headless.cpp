/*
 * Answers bridged calls without a window: extensions come first, then events get a plain null, and
 * the rest an error naming the operation.
 */
#include "shell/headless.hpp"

namespace vestora::shell {

bridge::Reply HeadlessShell::run(std::string_view operation, std::string_view args_json,
                                 bridge::ArgDecoder& args) {
    if (auto reply = extensions_.run(operation, args_json, args)) return *reply;
    if (operation.starts_with("event:")) return bridge::Reply::value("null");
    return bridge::Reply::error(std::string(operation) + ": there is no window in this shell");
}

}  // namespace vestora::shell
