#pragma once

#include <stdexcept>
#include <string>

// An error of the window framework: what the handlers catch and the standard
// exception box reports.
class FrameworkError : public std::runtime_error {
public:
    explicit FrameworkError(const std::string& message) : std::runtime_error(message) {}
};
