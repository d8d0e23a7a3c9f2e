#pragma once
// kalmora-cli's parsed command line, shared by the commands.

#include "foundation/Outcome.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kalmora::cli {

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::set<std::string> flags;
    std::map<std::string, std::string> values;
};

// Does the command take every flag and value given (--json and --help always)? If not,
// the failure says which it does not.
Outcome allowed(const Args& args, const std::set<std::string>& flags, const std::set<std::string>& values);

} // namespace kalmora::cli
