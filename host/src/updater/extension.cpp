/*
 * Answers the page's updater commands by running one background job at a time and reporting its
 * outcome as events. A command is checked on the main thread, takes a job id, starts the worker
 * and returns the id at once; the worker posts its result back, and the posted task updates the
 * shared state and emits the event. An installation must name the id of the check that found the
 * release, so a successful check has to come first. The state is read and changed on the main
 * thread only and therefore has no lock; the cancel flag, which crosses threads, is atomic.
 */
#include "updater/extension.hpp"

#include <atomic>
#include <cstdio>
#include <limits>
#include <thread>

#include "bridge/args.hpp"
#include "updater/pinned_authority.hpp"

namespace vestora::updater {

namespace {

using nlohmann::json;

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Every refused check or installation leaves a line in the host's log.
void log_failure(const char* what, const std::string& error) {
    std::fprintf(stderr, "[Updater] %s failed: %s\n", what, error.c_str());
}

// Main-thread state, shared with the tasks posted back from the worker so
// that a task arriving after the extension is gone does nothing.
struct State {
    std::shared_ptr<Host> host;
    // Set when a job starts and cleared by its last posted task, not by the end of the thread.
    bool busy = false;
    // Checks and installations draw from the same counter, so an id names one job of either sort.
    uint64_t next_id = 1;
    // The release found by the last check; a new check discards it.
    std::optional<std::pair<uint64_t, Update>> pending;
};

// The worker reads `settings_` and `cancel_` through `this`, so it must be joined before the
// members go. Posted tasks can outlive the object, which is why they hold a weak pointer to the
// state and not `this`.
class UpdaterExtension final : public shell::Extension {
public:
    UpdaterExtension(std::shared_ptr<Host> host, Settings settings)
        : settings_(std::move(settings)), state_(std::make_shared<State>()) {
        state_->host = std::move(host);
    }

    ~UpdaterExtension() override {
        // The flag is raised before the join, so that the wait ends with an aborted transfer and
        // not a completed one.
        cancel_ = true;
        if (worker_.joinable()) worker_.join();
    }

    std::string_view family() const override { return "updater"; }

    bridge::Reply run(std::string_view op, std::string_view args_json, bridge::ArgDecoder&) override {
        // With exceptions turned off, malformed text gives a discarded value, tested below; empty
        // text and `null` both count as no arguments.
        json args = args_json.empty() ? json::object() : json::parse(args_json, nullptr, false);
        if (args.is_null()) args = json::object();
        if (args.is_discarded()) return bridge::Reply::error(bridge::malformed_json(op));
        if (!args.is_object())
            return bridge::Reply::error("invalid args for command `" + std::string(op) + "`: expected an object");
        if (op == "updater:check") return check(op, args);
        if (op == "updater:download_and_install") return download_and_install(op, args);
        return bridge::Reply::error("command " + std::string(op) + " not found");
    }

private:
    bridge::Reply check(std::string_view op, const json& args) {
        std::chrono::milliseconds timeout = settings_.timeout;
        // An absent or null timeout keeps the one from the settings. Zero is refused because
        // libcurl takes it as no limit at all, and -5 or 1.5 fail the unsigned test. The upper
        // bound, 2147483647, still fits a 32-bit `long`.
        if (auto it = args.find("timeout"); it != args.end() && !it->is_null()) {
            if (!it->is_number_unsigned() || it->get<uint64_t>() == 0 ||
                it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                return bridge::Reply::error(bridge::invalid_args(op, "timeout", "expected a positive whole number of milliseconds"));
            timeout = std::chrono::milliseconds(it->get<uint64_t>());
        }
        // Tested before the reset, so a refused check leaves the pending release in place.
        if (state_->busy) return busy(op);
        state_->pending.reset();
        const uint64_t id = start_job();
        // The host is captured on its own so that the worker can post without touching the state.
        worker_ = std::thread([this, id, timeout, weak = std::weak_ptr<State>(state_), host = state_->host] {
            auto result = check_for_update(settings_, timeout, &cancel_);
            host->post([weak, id, result = std::move(result)]() mutable {
                auto state = weak.lock();
                if (!state) return;
                state->busy = false;
                json payload = {{"id", id}};
                if (auto* err = std::get_if<std::string>(&result)) {
                    log_failure("update check", *err);
                    payload["error"] = *err;
                } else if (auto& update = std::get<std::optional<Update>>(result)) {
                    payload["available"] = true;
                    payload["currentVersion"] = update->current_version;
                    payload["version"] = update->version;
                    payload["date"] = optional_text(update->date);
                    payload["body"] = optional_text(update->body);
                    payload["rawJson"] = json::parse(update->raw_json, nullptr, false);
                    // Moved last, since the payload above is still filled from these strings.
                    state->pending.emplace(id, std::move(*update));
                } else {
                    payload["available"] = false;
                }
                state->host->emit(kCheckDoneEvent, payload);
            });
        });
        return bridge::Reply::value(json{{"id", id}}.dump());
    }

    bridge::Reply download_and_install(std::string_view op, const json& args) {
        const auto it = args.find("id");
        if (it == args.end() || !it->is_number_unsigned())
            return bridge::Reply::error(bridge::invalid_args(op, "id", "expected the id of a check that found an update"));
        if (state_->busy) return busy(op);
        // If check 3 found the release, only id 3 is accepted here, and the installation itself
        // then runs as job 4 or later.
        if (!state_->pending || state_->pending->first != it->get<uint64_t>())
            return bridge::Reply::error(std::string(op) + ": no update was found under this id; check again");
        // A copy, so that after a failed installation the page can try again under the same id
        // without a new check.
        Update update = state_->pending->second;
        const uint64_t id = start_job();
        worker_ = std::thread([this, id, update = std::move(update), weak = std::weak_ptr<State>(state_),
                               host = state_->host] {
            // Progress is posted in order; each task delivers one event.
            auto emit_progress = [&](json data) {
                host->post([weak, data = std::move(data)] {
                    if (auto state = weak.lock()) state->host->emit(kProgressEvent, data);
                });
            };
            // These callbacks refer to locals of the thread function and must not be called once
            // the download has returned.
            ProgressCallbacks progress;
            progress.started = [&](std::optional<uint64_t> length) {
                json data = json::object();
                // An unknown length leaves the member out; it is not sent as null.
                if (length) data["contentLength"] = *length;
                emit_progress({{"id", id}, {"event", "Started"}, {"data", data}});
            };
            progress.chunk = [&](size_t n) {
                emit_progress({{"id", id}, {"event", "Progress"}, {"data", {{"chunkLength", n}}}});
            };
            progress.finished = [&] { emit_progress({{"id", id}, {"event", "Finished"}}); };
            Status result = updater::download_and_install(update, settings_, progress, &cancel_);
            // Posted after the progress tasks, so the page sees the outcome last.
            host->post([weak, id, result = std::move(result)] {
                auto state = weak.lock();
                if (!state) return;
                state->busy = false;
                json payload = {{"id", id}};
                if (result.ok()) {
                    state->pending.reset();  // installed: this release is done with
                } else {
                    log_failure("installation", result.error());
                    payload["error"] = result.error();
                }
                state->host->emit(kInstallDoneEvent, payload);
            });
        });
        return bridge::Reply::value(json{{"id", id}}.dump());
    }

    static bridge::Reply busy(std::string_view op) {
        return bridge::Reply::error(std::string(op) + ": another update check or installation is running");
    }

    // Marks the updater busy and collects the previous (finished) worker.
    uint64_t start_job() {
        // Assigning to a thread that is still joinable would end the program. The wait is short:
        // the task that cleared `busy` was the last thing the old worker posted.
        if (worker_.joinable()) worker_.join();
        state_->busy = true;
        return state_->next_id++;
    }

    const Settings settings_;
    std::shared_ptr<State> state_;
    // Raised only by the destructor and never lowered, so no later job could run with it set.
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace

std::unique_ptr<shell::Extension> make_extension(std::shared_ptr<Host> host, Settings settings) {
    // Both must be empty: the transfer prefers `ca_pem`, so filling it in beside a given `ca_file`
    // would override the caller's choice.
    if (settings.ca_pem.empty() && settings.ca_file.empty()) settings.ca_pem = compiled_pinned_authority();
    return std::make_unique<UpdaterExtension>(std::move(host), std::move(settings));
}

}  // namespace vestora::updater
