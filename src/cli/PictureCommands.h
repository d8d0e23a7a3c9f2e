#pragma once
// kalmora-cli info and thumbnail: what scripts ask of single pictures.

#include <string>

namespace kalmora::cli {

bool isPictureCommand(const std::string& command);
// The --help text of a picture command; empty for other commands.
std::string pictureCommandHelp(const std::string& command);
// argv[1] is the command. Exit status: 0 all fine, 1 some pictures could not be read,
// 2 bad arguments.
int runPictureCommand(int argc, char** argv);

} // namespace kalmora::cli
