/*
 * Counts ended visits and answers a quiet standby, once enough have passed, with the log line of a
 * renewal.
 */
#include "shell/page_renewal.hpp"

namespace vestora::shell {

std::optional<std::string> PageRenewal::on_event(std::string_view event) {
    if (event == kVisitEnded) {
        ++visits_;
        return std::nullopt;
    }
    // With a limit of 3, two visits are not enough.
    if (event != kStandbyQuiet || renewing_ || visits_per_process_ == 0 || visits_ < visits_per_process_)
        return std::nullopt;
    renewing_ = true;
    return "[Shell] page process renewed on a quiet standby after " + std::to_string(visits_) +
           (visits_ == 1 ? " visit" : " visits") + "; loading the interface in a fresh one";
}

}  // namespace vestora::shell
