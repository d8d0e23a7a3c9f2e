#pragma once
// kalmora-cli dupes and similar: what scripts ask of the pictures under folders.

#include "cli/CliArgs.h"

namespace kalmora::cli {

int runDupes(const Args& args);
int runSimilar(const Args& args);

} // namespace kalmora::cli
