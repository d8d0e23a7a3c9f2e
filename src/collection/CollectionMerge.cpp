/*
 * Joins three states of one collection, all given as parsed sections, into one set of sections or
 * a list of conflicts. Each side is indexed by folded section name, and the sections of mine are
 * visited first, then those found just in theirs. A section changed on one side is taken whole.
 * One changed on both is joined by the rule for its kind: category lists by row, the category list
 * by name, other sections by key. The indexes, rows and keyed lines point into the inputs, which
 * must stay alive and unmodified until the join ends; the result holds copies.
 */
#include "collection/CollectionMerge.h"

#include "foundation/IniSection.h"
#include "foundation/TextUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kalmora {

namespace {

using Index = std::unordered_map<std::string, const IniSectionLines*>;  // folded name -> section

// Of two sections whose names fold alike, emplace keeps the first. The pointers refer to elements
// of the caller's vector, so it must not grow or move while the index is in use.
Index indexOf(const IniSections& sections)
{
    Index index;
    for (const IniSectionLines& s : sections)
        index.emplace(FoldCase(s.name), &s);
    return index;
}

const IniSectionLines* find(const Index& index, const std::string& folded)
{
    const auto it = index.find(folded);
    return it == index.end() ? nullptr : it->second;
}

// An absent section equals another absent one and differs from any present one, even an empty one.
// Lines compare in order, so a mere reordering counts as a change.
bool same(const IniSectionLines* a, const IniSectionLines* b)
{
    return a && b ? a->lines == b->lines : a == b;
}

// The three parallel lists of a category, by the folded prefix of their sections.
constexpr std::array<std::string_view, 3> kListPrefixes = {"cat_", "crc_", "check_"};
// Same order as kListPrefixes: the kind passed to sectionName indexes both arrays, 0 being the
// entry list.
constexpr std::array<std::string_view, 3> kListSpelling = {"Cat_", "CRC_", "Check_"};

// The folded category of a list section's folded name; empty for any other section.
std::string categoryOf(const std::string& folded)
{
    // The strict size test keeps a bare "cat_" from counting as a list section; it is then treated
    // like any ordinary section.
    for (const std::string_view prefix : kListPrefixes)
        if (folded.size() > prefix.size() && folded.compare(0, prefix.size(), prefix) == 0)
            return folded.substr(prefix.size());
    return {};
}

// The first line of each key, keys folded.
std::unordered_map<std::string, std::string_view> valuesOf(const IniSectionLines* s)
{
    std::unordered_map<std::string, std::string_view> values;
    if (!s)
        return values;
    std::string_view key;
    // The value is what follows the key and its "=". The views point into the section's lines, and
    // a repeated key keeps its first value.
    for (const std::string& line : s->lines)
        if (LineKey(line, key))
            values.emplace(FoldCase(key), std::string_view(line).substr(key.size() + 1));
    return values;
}

// A list as ReadList gives it: Count entries, none beyond the section's lines.
std::vector<std::string> listOf(const IniSectionLines* s)
{
    const auto values = valuesOf(s);
    const auto count = values.find("count");
    size_t n = 0;
    // A Count that is missing, not a number or too large for size_t leaves n at 0, giving an empty
    // list.
    if (count != values.end())
        std::from_chars(count->second.data(), count->second.data() + count->second.size(), n);
    // Bounds a damaged Count: with Count=1000000 in a section of four lines, four items are read
    // instead of a million.
    n = std::min(n, s ? s->lines.size() : 0);
    std::vector<std::string> list;
    list.reserve(n);
    for (size_t i = 1; i <= n; ++i) {
        const auto it = values.find(std::to_string(i));
        // A missing number yields an empty item rather than a shorter list, so position i still
        // means the same row in all three lists.
        list.emplace_back(it == values.end() ? std::string_view() : it->second);
    }
    return list;
}

// The lines WriteList gives a fresh section.
std::vector<std::string> listLines(const std::vector<std::string>& list)
{
    std::vector<std::string> lines;
    lines.reserve(list.size() + 1);
    lines.push_back("Count=" + std::to_string(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        lines.push_back(std::to_string(i + 1) + "=" + list[i]);
    return lines;
}

// Rows that join by key: theirs, already on disk, in their order with the ones mine
// removed left out (mine where mine renewed it), then the ones mine added.
template <class Row, class KeyOf>
std::vector<Row> joinRows(const std::vector<Row>& base, const std::vector<Row>& mine, const std::vector<Row>& theirs,
                          KeyOf keyOf)
{
    // With base A, B, mine A, C and theirs A, B, D, the result is A, D, C: B is dropped because
    // mine removed it, D stays in their order and C is appended.
    std::unordered_map<std::string, const Row*> inBase, inMine;
    for (const Row& r : base)
        inBase.emplace(keyOf(r), &r);
    for (const Row& r : mine)
        inMine.emplace(keyOf(r), &r);
    std::vector<Row> out;
    out.reserve(mine.size() + theirs.size());
    std::unordered_set<std::string> taken;
    for (const Row& r : theirs) {
        const std::string key = keyOf(r);
        const auto b = inBase.find(key);
        const auto m = inMine.find(key);
        if (b != inBase.end() && m == inMine.end())
            continue;  // mine removed it
        // m can be dereferenced here because a key in base but not in mine has already been
        // skipped. When both sides changed a row's facts, mine wins without a conflict.
        const bool renewed = b != inBase.end() && !(*m->second == *b->second);
        out.push_back(renewed ? *m->second : r);
        taken.insert(key);
    }
    for (const Row& r : mine) {
        const std::string key = keyOf(r);
        // A row of mine that base also had but theirs lacks was removed by them, so it is not
        // brought back, even if mine renewed it. The insert into taken skips rows both sides added
        // and repeats within mine.
        if (!inBase.count(key) && taken.insert(key).second)
            out.push_back(r);  // mine added it
    }
    return out;
}

struct EntryRow {
    std::string entry, crc, size;
    bool operator==(const EntryRow&) const = default;
};

// Holds one join from start to finish. run() moves the result out, so each object serves a single
// call.
class Merger {
public:
    Merger(const IniSections& base, const IniSections& mine, const IniSections& theirs)
        : mine_(mine), theirs_(theirs), b_(indexOf(base)), m_(indexOf(mine)), t_(indexOf(theirs))
    {
    }

    CollectionMerge run()
    {
        // Sections left in base alone are never visited, which is how a section removed on both
        // sides disappears.
        for (const IniSectionLines& s : mine_)
            visit(s.name);
        for (const IniSectionLines& s : theirs_)
            if (!m_.count(FoldCase(s.name)))
                visit(s.name);
        return std::move(out_);
    }

private:
    void visit(const std::string& name)
    {
        const std::string folded = FoldCase(name);
        const std::string category = categoryOf(folded);
        if (!category.empty() && categoryChangedOnBothSides(category)) {
            // Up to three sections per side lead here for one category. The first one met joins
            // all three lists, and the set stops the others from adding them again.
            if (joinedCategories_.insert(category).second)
                joinCategory(category);
            return;
        }
        const IniSectionLines* b = find(b_, folded);
        const IniSectionLines* m = find(m_, folded);
        const IniSectionLines* t = find(t_, folded);
        // When mine is unchanged, theirs decides, and a null t means they removed the section. The
        // next branch mirrors this for mine and also accepts the same change made on both sides.
        if (same(m, b)) {
            keep(t);
        } else if (same(t, b) || same(m, t)) {
            keep(m);
        } else if (!m || !t) {
            out_.conflicts.push_back(name);  // removed on one side, changed on the other
        } else if (folded == "categories") {
            joinCategoryNames(*m, b, *t);
        } else {
            joinKeys(*m, b, *t);
        }
    }

    void keep(const IniSectionLines* s)
    {
        if (s)
            out_.sections.push_back(*s);
    }

    // Looks at the three lists as a unit. If mine changed just CRC_ and theirs just Cat_, picking
    // each section separately would pair checksums with the wrong entries, so the rows must be
    // joined.
    bool categoryChangedOnBothSides(const std::string& category) const
    {
        bool mineChanged = false, theirsChanged = false;
        for (const std::string_view prefix : kListPrefixes) {
            const std::string folded = std::string(prefix) + category;
            const IniSectionLines* b = find(b_, folded);
            mineChanged = mineChanged || !same(find(m_, folded), b);
            theirsChanged = theirsChanged || !same(find(t_, folded), b);
        }
        return mineChanged && theirsChanged;
    }

    std::vector<EntryRow> rowsOf(const Index& side, const std::string& category) const
    {
        const std::vector<std::string> entries = listOf(find(side, "cat_" + category));
        const std::vector<std::string> crcs = listOf(find(side, "crc_" + category));
        const std::vector<std::string> sizes = listOf(find(side, "check_" + category));
        std::vector<EntryRow> rows;
        rows.reserve(entries.size());
        // The entry list sets the number of rows. Shorter CRC or size lists are padded with empty
        // text, and surplus items in them are ignored.
        for (size_t i = 0; i < entries.size(); ++i)
            rows.push_back({entries[i], i < crcs.size() ? crcs[i] : "", i < sizes.size() ? sizes[i] : ""});
        return rows;
    }

    void joinCategory(const std::string& category)
    {
        const std::string cat = "cat_" + category;
        if (!find(m_, cat) && !find(t_, cat))
            return;  // erased on both sides
        // If base had no entry list, a side without one has merely not created it; its rows are
        // empty and the join goes on.
        if (find(b_, cat) && (!find(m_, cat) || !find(t_, cat))) {
            out_.conflicts.push_back(sectionName(0, category));  // erased on one side, changed on the other
            return;
        }
        const std::vector<EntryRow> rows = joinRows(rowsOf(b_, category), rowsOf(m_, category), rowsOf(t_, category),
                                                    [](const EntryRow& r) { return PathKey(r.entry); });
        std::array<std::vector<std::string>, 3> lists;
        for (const EntryRow& r : rows) {
            lists[0].push_back(r.entry);
            lists[1].push_back(r.crc);
            lists[2].push_back(r.size);
        }
        // All three lists are written, with equal counts, even if some side lacked one of them, so
        // row i keeps its entry, CRC and size together.
        for (size_t k = 0; k < lists.size(); ++k)
            out_.sections.push_back({sectionName(k, category), listLines(lists[k])});
    }

    // The list section's name as one side spells it, mine first.
    std::string sectionName(size_t kind, const std::string& category) const
    {
        // If no side has a CRC list but mine has "Cat_Birds", the new section becomes "CRC_Birds":
        // the four characters of the prefix are cut and the usual spelling put in front.
        const std::string folded = std::string(kListPrefixes[kind]) + category;
        for (const Index* side : {&m_, &t_, &b_})
            if (const IniSectionLines* s = find(*side, folded))
                return s->name;
        // Only the folded name is left: take the category's spelling from its entry list.
        for (const Index* side : {&m_, &t_, &b_})
            if (const IniSectionLines* s = find(*side, "cat_" + category))
                return std::string(kListSpelling[kind]) + s->name.substr(4);
        return std::string(kListSpelling[kind]) + category;
    }

    void joinCategoryNames(const IniSectionLines& m, const IniSectionLines* b, const IniSectionLines& t)
    {
        // Names match regardless of case, but rows compare exactly, so a name mine merely recased
        // counts as renewed and takes mine's spelling.
        const std::vector<std::string> names =
            joinRows(listOf(b), listOf(&m), listOf(&t), [](const std::string& n) { return FoldCase(n); });
        out_.sections.push_back({m.name, listLines(names)});
    }

    struct KeyedLines {
        std::vector<std::pair<std::string, const std::string*>> lines;  // folded key, line
        std::unordered_map<std::string, const std::string*> byKey;
        bool plain = true;  // every line has a key, none twice
    };

    static KeyedLines keyed(const IniSectionLines* s)
    {
        KeyedLines k;
        if (!s)
            return k;
        std::string_view key;
        for (const std::string& line : s->lines) {
            if (!LineKey(line, key)) {
                k.plain = false;
                continue;
            }
            std::string folded = FoldCase(key);
            // Once plain is false, byKey is no longer filled. That does no harm, as joinKeys gives
            // up on such a section before looking up any key.
            k.plain = k.plain && k.byKey.emplace(folded, &line).second;
            k.lines.emplace_back(std::move(folded), &line);
        }
        return k;
    }

    // Key by key; the stamp of the header is mine whatever theirs says.
    void joinKeys(const IniSectionLines& m, const IniSectionLines* b, const IniSectionLines& t)
    {
        const KeyedLines mine = keyed(&m), base = keyed(b), theirs = keyed(&t);
        // Lines without a key, or with a repeated one, cannot be matched across the sides, so the
        // whole section is reported as one conflict.
        if (!mine.plain || !base.plain || !theirs.plain) {
            out_.conflicts.push_back(m.name);
            return;
        }
        const bool header = FoldCase(m.name) == "header";
        const auto lineOf = [](const KeyedLines& k, const std::string& key) -> const std::string* {
            const auto it = k.byKey.find(key);
            return it == k.byKey.end() ? nullptr : it->second;
        };
        const auto equal = [](const std::string* a, const std::string* c) { return a && c ? *a == *c : a == c; };
        IniSectionLines joined{m.name, {}};
        for (const auto& [key, line] : mine.lines) {
            const std::string* bl = lineOf(base, key);
            const std::string* tl = lineOf(theirs, key);
            // Whole lines are compared. With base a=1, mine a=1 and theirs a=2, the result is a=2;
            // a stamp mine left alone likewise comes from theirs.
            if (equal(line, bl)) {
                if (tl)
                    joined.lines.push_back(*tl);  // theirs, changed or not; gone when they removed it
            } else if (equal(tl, bl) || equal(tl, line) || (header && key.starts_with("modified"))) {
                joined.lines.push_back(*line);
            } else {
                // Reported as section/key. Returning here leaves the section out of the result,
                // while run() goes on to collect conflicts from other sections.
                out_.conflicts.push_back(m.name + "/" + std::string(*line, 0, line->find('=')));
                return;
            }
        }
        for (const auto& [key, line] : theirs.lines) {
            if (mine.byKey.count(key))
                continue;
            // These keys are absent from mine. One that theirs left as in base was removed by mine
            // and is dropped; one they changed after that is a conflict.
            const std::string* bl = lineOf(base, key);
            if (!bl) {
                joined.lines.push_back(*line);  // they added it
            } else if (!equal(line, bl)) {
                out_.conflicts.push_back(m.name + "/" + std::string(*line, 0, line->find('=')));
                return;
            }
        }
        out_.sections.push_back(std::move(joined));
    }

    const IniSections& mine_;
    const IniSections& theirs_;
    Index b_, m_, t_;
    std::unordered_set<std::string> joinedCategories_;
    CollectionMerge out_;
};

} // namespace

// When conflicts is not empty, sections is incomplete and must not be written; check conflicts
// first.
CollectionMerge MergeCollectionChanges(const IniSections& base, const IniSections& mine, const IniSections& theirs)
{
    return Merger(base, mine, theirs).run();
}

} // namespace kalmora
