#include "shell/headless.hpp"

namespace vestora::shell {

Status HeadlessShell::register_extension(std::unique_ptr<Extension> extension) {
    std::string family(extension->family());
    if (extensions_.contains(family))
        return Status::failure("extension " + family + " is already registered");
    extensions_.emplace(std::move(family), std::move(extension));
    return {};
}

bridge::Reply HeadlessShell::run(std::string_view operation, std::string_view args_json,
                                 bridge::ArgDecoder& args) {
    const auto family = operation.substr(0, operation.find(':'));
    if (auto it = extensions_.find(family); it != extensions_.end())
        return it->second->run(operation, args_json, args);
    if (family == "event") return bridge::Reply::value("null");
    return bridge::Reply::error(std::string(operation) + ": there is no window in this shell");
}

}  // namespace vestora::shell
