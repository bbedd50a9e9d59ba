/*
 * Builds the application context on a thread of its own, then hooks window adaptation and three
 * extensions into the running shell. A configuration made by build_context travels back through a
 * ContextJob, and startup_hook later reads it to find the window and set up the updater. Failures
 * before the shell runs end the process, while those inside the hook come back as a Status. The
 * two adapter classes at the end keep a reference to the shell's App, so the App must outlive
 * them.
 */
#include "app/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "archive/archive.hpp"
#include "secrets/secret_box.hpp"
#include "updater/extension.hpp"

// The release channel is a build setting (VESTORA_UPDATE_ENDPOINT and
// VESTORA_UPDATE_PUBKEY in CMake); the trusted authority, when one is pinned,
// is compiled into the updater itself.
#ifndef VESTORA_UPDATE_ENDPOINT
#define VESTORA_UPDATE_ENDPOINT ""
#endif
#ifndef VESTORA_UPDATE_PUBKEY
#define VESTORA_UPDATE_PUBKEY ""
#endif

namespace vestora::app {

void panic(const std::string& message) {
    std::fprintf(stderr, "vestora-kiosk: fatal: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Environment variables are applied last, over the values from make_app_config and the build
// settings. An unset variable leaves its setting alone; a rejected value is only logged, and
// start-up goes on.
shell::AppContext build_context() {
    shell::AppContext ctx;
    ctx.config = make_app_config(VESTORA_API_GRAPHQL_URL, VESTORA_CODE_HOST_ORIGIN);
    ctx.archive = &archive::embedded();
    ctx.capabilities = {bridge::kiosk_capability(ctx.config.origin)};
    if (const std::string endpoint = VESTORA_UPDATE_ENDPOINT; !endpoint.empty())
        ctx.config.updater.endpoints = {endpoint};
    ctx.config.updater.public_key = VESTORA_UPDATE_PUBKEY;
    const std::pair<std::string_view, Status (*)(AppConfig&, std::string_view)> settings[] = {
        {kUnresponsiveLimitVariable, set_unresponsive_limit},
        {kPageMemoryLimitVariable, set_page_memory_limit},
        {kPageRenewalVisitsVariable, set_page_renewal_visits},
    };
    for (const auto& [variable, set] : settings) {
        // The table holds string views, which need not end in a null byte, so getenv gets a
        // std::string copy.
        if (const char* text = std::getenv(std::string(variable).c_str()); text != nullptr) {
            if (Status s = set(ctx.config, text); !s.ok()) std::fprintf(stderr, "[Shell] %s\n", s.error().c_str());
        }
    }
    return ctx;
}

namespace {

// Shared by the starting thread and the worker without a lock: the starter reads it only after
// pthread_join.
struct ContextJob {
    shell::AppContext result;
    bool panicked = false;
};

void* run_context_job(void* p) {
    auto* job = static_cast<ContextJob*>(p);
    // An exception leaving a thread's start function would call std::terminate, so it is turned
    // into a flag for the joining thread.
    try {
        job->result = build_context();
    } catch (...) {
        job->panicked = true;
    }
    return nullptr;
}

// 8 × 1024 × 1024 = 8388608 bytes; the error text for a failed pthread_create names the same size.
constexpr size_t kContextStack = 8u * 1024u * 1024u;

}  // namespace

shell::AppContext build_context_on_large_stack() {
    ContextJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    // The worker writes into this function's local job, so every path that started a thread must
    // join it before returning.
    if (int err = pthread_create(&thread, &attr, run_context_job, &job); err != 0) {
        pthread_attr_destroy(&attr);
        panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    if (job.panicked) {
        std::fprintf(stderr, "vestora-kiosk: the generated application context panicked during creation\n");
        std::exit(101);
    }
    // The result is a member of a local, not the local itself, so without std::move it would be
    // copied.
    return std::move(job.result);
}

// The first failure ends the hook, and steps already done are not undone: a failed window
// operation means no extension gets registered. A missing window or an absent primary monitor is
// no failure and just skips the adaptation.
Status startup_hook(shell::App& app, const AppConfig& config) {
    if (shell::Window* window = app.window(config.window.label)) {
        auto primary = app.primary_monitor();
        if (auto* err = std::get_if<std::string>(&primary)) return Status::failure(*err);
        if (const auto& monitor = std::get<std::optional<MonitorInfo>>(primary)) {
            for (const WindowOp& op : adapt_window(*monitor)) {
                if (Status s = window->apply(op); !s.ok()) return s;
            }
        }
    }
    if (Status s = app.register_extension(make_updater(app, config)); !s.ok()) return s;
    if (Status s = app.register_extension(make_process_control(app)); !s.ok()) return s;
    // Before the page can ask: a key kept in the keyring is loaded now, waiting
    // a bounded time for a keyring that starts late.
    return app.register_extension(secrets::make_secret_extension(secrets::kiosk_options(config.identifier)));
}

namespace {

// Operations are matched by their full name, prefix included. A code that does not decode gives an
// error reply and the kiosk keeps running.
class ProcessControl final : public shell::Extension {
public:
    explicit ProcessControl(shell::App& app) : app_(app) {}
    std::string_view family() const override { return "process"; }
    bridge::Reply run(std::string_view op, std::string_view args_json, bridge::ArgDecoder& args) override {
        if (op == "process:exit") {
            auto code = args.int32_arg(op, args_json, "code");
            if (auto* err = std::get_if<std::string>(&code)) return bridge::Reply::error(*err);
            app_.exit(std::get<int32_t>(code));
            return bridge::Reply::value("null");
        }
        if (op == "process:restart") {
            app_.restart();
            return bridge::Reply::value("null");
        }
        return bridge::Reply::error("command " + std::string(op) + " not found");
    }

private:
    shell::App& app_;
};

// Lets the updater's worker reach the page: tasks go to the shell's event loop
// and events through the shell's own event delivery (only pages that listen
// receive them).
class ShellUpdaterHost final : public updater::Host {
public:
    explicit ShellUpdaterHost(shell::App& app) : app_(app) {}
    void post(std::function<void()> task) override { updater::post_to_main_loop(std::move(task)); }
    void emit(const std::string& event, const nlohmann::json& payload) override {
        // Invalid UTF-8 in the payload becomes U+FFFD; the default handler would throw instead.
        // Indent -1 keeps the JSON on one line.
        app_.emit(event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

private:
    shell::App& app_;
};

}  // namespace

std::unique_ptr<shell::Extension> make_process_control(shell::App& app) {
    return std::make_unique<ProcessControl>(app);
}

std::unique_ptr<shell::Extension> make_updater(shell::App& app, const AppConfig& config) {
    updater::Settings settings;
    settings.current_version = config.version;
    settings.endpoints = config.updater.endpoints;
    settings.public_key = config.updater.public_key;
    settings.user_agent = "vestora-kiosk-updater/" + config.version;
    // Resolved now, while it still names the running file: a release replaces it.
    std::error_code ec;
    // With the error code overload, an unreadable link yields an empty path rather than an
    // exception.
    settings.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    updater::adopt_package_install(settings);
    return updater::make_extension(std::make_shared<ShellUpdaterHost>(app), std::move(settings));
}

}  // namespace vestora::app
