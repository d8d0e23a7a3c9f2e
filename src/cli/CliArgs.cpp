#include "cli/CliArgs.h"

namespace kalmora::cli {

bool allowed(const Args& args, const std::set<std::string>& flags, const std::set<std::string>& values,
             std::string* error)
{
    for (const std::string& f : args.flags)
        if (f != "--json" && f != "--help" && !flags.count(f)) {
            *error = args.command + " takes no " + f;
            return false;
        }
    for (const auto& [k, v] : args.values)
        if (!values.count(k)) {
            *error = args.command + " takes no " + k;
            return false;
        }
    return true;
}

} // namespace kalmora::cli
