/*
 * Takes a page call through three stages: the permission check, the choice of a handler, and the
 * reply. The program's own commands have their arguments decoded here and run directly, "app:"
 * names are answered from the configuration, and other permitted names go to the shell host. A
 * successful reply carries finished JSON text, while a failed one carries plain text that becomes
 * JSON only in the envelope.
 */
#include "bridge/bridge.hpp"

#include <nlohmann/json.hpp>

#include "commands/jpeg.hpp"
#include "commands/machine_id.hpp"
#include "commands/recorder.hpp"

namespace vestora::bridge {

// A successful payload is pasted in unescaped, so it must already be valid JSON; an empty one
// becomes null. Error text is quoted and escaped here, and invalid UTF-8 is replaced, because the
// default handler of dump would throw on it.
std::string Reply::envelope() const {
    if (ok) return "{\"ok\":true,\"value\":" + (payload.empty() ? std::string("null") : payload) + "}";
    return "{\"ok\":false,\"error\":" +
           nlohmann::json(payload).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

namespace {

constexpr std::string_view kGetMachineId = "get_machine_id";
constexpr std::string_view kToggleRecording = "toggle_game_bar_recording";
constexpr std::string_view kCompressJpeg = "compress_to_jpeg_base64";

// Turns plain text into a quoted JSON string, so that it can serve as the payload of Reply::value.
std::string json_text(std::string_view s) {
    return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply from_result(const commands::Result<std::string>& result) {
    return result.ok() ? Reply::value(json_text(result.value())) : Reply::error(result.error());
}

Reply from_result(const commands::NullResult& result) {
    return result.ok() ? Reply::value("null") : Reply::error(result.error());
}

}  // namespace

// Must list the same names as dispatch_program_command, since handle dereferences that function's
// result whenever this returns true.
bool is_program_command(std::string_view command) {
    return command == kGetMachineId || command == kToggleRecording || command == kCompressJpeg;
}

std::optional<Reply> dispatch_program_command(std::string_view command, std::string_view args_json,
                                              ArgDecoder& args) {
    if (command == kGetMachineId || command == kToggleRecording) {
        // An empty string from expect_no_args means the arguments were accepted.
        if (auto err = args.expect_no_args(command, args_json); !err.empty()) return Reply::error(err);
        if (command == kGetMachineId) return from_result(commands::get_machine_id());
        return from_result(commands::toggle_screen_recording());
    }
    if (command == kCompressJpeg) {
        auto decoded = args.jpeg_args(command, args_json);
        if (auto* err = std::get_if<std::string>(&decoded)) return Reply::error(*err);
        const auto& a = std::get<JpegArgs>(decoded);
        return from_result(commands::compress_to_jpeg_base64(a.pixels.data(), a.pixels.size(), a.width,
                                                             a.height, a.quality));
    }
    return std::nullopt;
}

// The configuration and the shell are held by reference, so both must outlive the bridge.
Bridge::Bridge(const AppConfig& config, PermissionCheck permissions, ShellHost& shell)
    : config_(config), permissions_(std::move(permissions)), shell_(shell) {}

Reply Bridge::handle(std::string_view command, std::string_view args_json, const Sender& sender) {
    const bool program = is_program_command(command);
    // The check comes before any argument is decoded, so a refused call never reaches the decoder
    // or a handler.
    const Decision decision = permissions_.check(command, sender, program);
    if (decision.verdict != Verdict::Allowed) return Reply::error(decision.reason);
    if (program) return *dispatch_program_command(command, args_json, args_);
    if (command.starts_with("app:")) return run_app_operation(command);
    return shell_.run(command, args_json, args_);
}

// Granted "app:" names without a branch here, such as "app:register_listener", pass the check and
// end in the error reply.
Reply Bridge::run_app_operation(std::string_view operation) {
    if (operation == "app:version") return Reply::value(json_text(config_.version));
    if (operation == "app:name") return Reply::value(json_text(config_.product_name));
    if (operation == "app:identifier") return Reply::value(json_text(config_.identifier));
    if (operation == "app:bundle_type") return Reply::value(json_text("executable"));
    if (operation == "app:shell_version") return Reply::value(json_text(config_.version));
    return Reply::error(std::string(operation) + " is not supported by this shell");
}

}  // namespace vestora::bridge
