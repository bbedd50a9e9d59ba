/*
 * Turns the page's listen, unlisten and emit calls into an Outcome and keeps the set of listened
 * names; an emit also goes to the renewal counter, and the caller acts on what comes back.
 */
#include "shell/page_events.hpp"

#include <nlohmann/json.hpp>

#include "bridge/args.hpp"

namespace vestora::shell {

using nlohmann::json;

PageEvents::Outcome PageEvents::run(std::string_view op, std::string_view args_json) {
    json args = json::parse(args_json, nullptr, false);
    if (args.is_discarded() || !args.is_object())
        return {bridge::Reply::error(std::string(op) + ": expected an object"), {}, {}};
    auto event = args.find("event");
    if (event == args.end() || !event->is_string())
        return {bridge::Reply::error(bridge::invalid_args(op, "event", "expected a string")), {}, {}};
    const std::string name = event->get<std::string>();
    Outcome out{bridge::Reply::value("null"), {}, {}};
    if (op == "event:listen") {
        listened_.insert(name);
    } else if (op == "event:unlisten") {
        listened_.erase(name);
    } else {  // emit, emit_to: the kiosk has one window, so both reach it
        // A missing payload is delivered as null. Invalid UTF-8 is replaced, because dump would
        // otherwise throw.
        out.delivery.emplace(name, args.value("payload", json()).dump(-1, ' ', false, json::error_handler_t::replace));
        out.renewal = renewal_.on_event(name);
    }
    return out;
}

}  // namespace vestora::shell
