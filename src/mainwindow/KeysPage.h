#pragma once
// The help's Keys page, made from the action table, so that it lists every shortcut the
// program has and no other. help/Keys.html is this page; a test keeps the two the same.

#include <QString>
#include <vector>

namespace kalmora {

struct ActionDef;

QString KeysPageHtml(const std::vector<ActionDef>& table);

} // namespace kalmora
