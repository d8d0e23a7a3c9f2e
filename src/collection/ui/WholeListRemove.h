#pragma once
// Delete Entire List from Selected: every listed picture that exists comes out of the
// category, one write at the end. The window's messages run between rows; a collection
// closed meanwhile stops it without a write.

#include <string>

namespace kalmora {

class CollectionSession;
class MainContext;

void RemoveWholeList(MainContext& main, CollectionSession& session, const std::string& category);

// Marks a whole-list command as running for as long as it is in scope.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

} // namespace kalmora
