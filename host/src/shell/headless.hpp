// A shell without a window, for the developer tools: the same bridge,
// permission check and extensions, with window queries answered as absent.
#pragma once

#include "shell/shell.hpp"

namespace vestora::shell {

class HeadlessShell final : public App, public bridge::ShellHost {
public:
    Window* window(std::string_view) override { return nullptr; }
    std::variant<std::optional<MonitorInfo>, std::string> primary_monitor() override {
        return std::optional<MonitorInfo>{};
    }
    Status register_extension(std::unique_ptr<Extension> extension) override {
        return extensions_.add(std::move(extension));
    }
    void exit(int code) override {
        outcome_ = {code, false};
        requested_ = true;
    }
    void restart() override {
        outcome_ = {0, true};
        requested_ = true;
    }
    // No page listens here.
    void emit(std::string_view, std::string_view) override {}

    bridge::Reply run(std::string_view operation, std::string_view args_json,
                      bridge::ArgDecoder& args) override;

    // Whether an exit or restart was asked for, and which.
    bool process_end_requested() const { return requested_; }
    const RunOutcome& outcome() const { return outcome_; }

private:
    ExtensionRegistry extensions_;
    RunOutcome outcome_;
    bool requested_ = false;
};

}  // namespace vestora::shell
