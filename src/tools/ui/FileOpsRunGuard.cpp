/*
 * Takes the job runner's hold when built and releases it when destroyed, so the hold lasts exactly
 * one scope.
 */
#include "tools/ui/FileOpsRunGuard.h"

#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"

namespace kalmora {

bool FileOpsRunGuard::running(MainContext& main) { return main.jobs().busy(); }

FileOpsRunGuard::FileOpsRunGuard(MainContext& main) : main_(main) { main_.jobs().hold(); }

FileOpsRunGuard::~FileOpsRunGuard() { main_.jobs().release(); }

} // namespace kalmora
