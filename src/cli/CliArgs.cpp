/*
 * Checks a command's options against those it takes, flags before values, and stops at the first
 * stranger in sorted order; a default Outcome means all were taken.
 */
#include "cli/CliArgs.h"

namespace kalmora::cli {

Outcome allowed(const Args& args, const std::set<std::string>& flags, const std::set<std::string>& values)
{
    for (const std::string& f : args.flags)
        if (f != "--json" && f != "--help" && !flags.count(f))
            return Outcome::failedWith(args.command + " takes no " + f);
    for (const auto& [k, v] : args.values)
        if (!values.count(k))
            return Outcome::failedWith(args.command + " takes no " + k);
    return {};
}

} // namespace kalmora::cli
