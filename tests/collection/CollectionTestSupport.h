#pragma once
// Shared fixtures of the collection tests: a temporary folder, files in it (TempFiles.h)
// and a fixed user and clock.

#include "collection/CollectionFile.h"
#include "support/TempFiles.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace kalmora::test {

inline CollectionEnvironment fixedEnvironment()
{
    CollectionEnvironment env = CollectionEnvironment::system();
    env.userName = [] { return std::string("user1"); };
    env.dateText = [] { return std::string("14/12/2023"); };
    env.timeText = [] { return std::string("10:16:40"); };
    return env;
}

} // namespace kalmora::test
