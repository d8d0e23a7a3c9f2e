#pragma once
// The fixed surroundings a collection is opened in by the targets: no clock, no user and no
// file reads, so that a run depends on its input alone.

#include "collection/CollectionFile.h"

namespace fuzz {

inline kalmora::CollectionEnvironment collectionEnvironment()
{
    kalmora::CollectionEnvironment env;
    env.userName = [] { return std::string("fuzz"); };
    env.dateText = [] { return std::string("01/02/2026"); };
    env.timeText = [] { return std::string("12:00:00"); };
    env.fileFacts = [](const std::string&) { return kalmora::CollectionEnvironment::FileFacts{"0000ABCD", 42}; };
    return env;
}

} // namespace fuzz
