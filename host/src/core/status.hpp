// A failure travels as one text; success carries no text.
#pragma once

#include <string>
#include <utility>

namespace vestora {

class Status {
public:
    Status() = default;
    static Status failure(std::string text) {
        Status s;
        s.error_ = std::move(text);
        s.failed_ = true;
        return s;
    }
    bool ok() const { return !failed_; }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace vestora
