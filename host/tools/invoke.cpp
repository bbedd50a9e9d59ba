// vestora-invoke: reads {"cmd": …, "args": …} on standard input, runs it
// through the kiosk's own dispatcher and permission check as a call from the
// window `main` on the app origin, and prints the JSON result (exit 0) or the
// error text (exit 1). Not shipped; for tests and benchmarks.
//
//   vestora-invoke [--window LABEL] [--origin ORIGIN]
//
// --window and --origin make the call come from elsewhere, to exercise refusals.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.hpp"
#include "shell/headless.hpp"

int main(int argc, char** argv) {
    using namespace vestora;
    shell::AppContext context = app::build_context();
    bridge::Sender sender{context.config.window.label, context.config.origin};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) {
            sender.window = argv[++i];
        } else if (std::strcmp(argv[i], "--origin") == 0 && i + 1 < argc) {
            sender.origin = argv[++i];
        } else {
            std::fprintf(stderr, "usage: vestora-invoke [--window LABEL] [--origin ORIGIN] < call.json\n");
            return 2;
        }
    }

    shell::HeadlessShell shell;
    if (Status s = app::startup_hook(shell, context.config); !s.ok()) {
        std::fprintf(stderr, "%s\n", s.error().c_str());
        return 1;
    }
    bridge::Bridge bridge(context.config, bridge::PermissionCheck(context.capabilities), shell);

    std::string input;
    char chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) input.append(chunk, n);
    auto call = bridge::parse_call(input);
    if (auto* err = std::get_if<std::string>(&call)) {
        std::fprintf(stderr, "%s\n", err->c_str());
        return 1;
    }
    const auto& c = std::get<bridge::CallText>(call);
    bridge::Reply reply = bridge.handle(c.command, c.args_json, sender);
    if (!reply.ok) {
        std::fprintf(stderr, "%s\n", reply.payload.c_str());
        return 1;
    }
    std::fwrite(reply.payload.data(), 1, reply.payload.size(), stdout);
    std::fputc('\n', stdout);
    if (shell.process_end_requested()) {
        const auto& o = shell.outcome();
        if (o.restart)
            std::fprintf(stderr, "process restart requested\n");
        else
            std::fprintf(stderr, "process exit requested with code %d\n", o.exit_code);
    }
    return 0;
}
