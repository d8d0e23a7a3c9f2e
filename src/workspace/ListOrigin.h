#pragma once
// Where a new working list comes from. Each source ends its list a little differently (its
// rows' icon, whether the list view comes to the front, what the thumbnail header and the
// selection show); this one table says how, so that the producers only name their source.

namespace kalmora {

enum class ListOrigin {
    Emptied,      // no rows: the category the list may have shown was deleted
    Dropped,      // pictures dropped on the window
    Category,     // the pictures of a collection category
    CheckReport,  // the pictures a collection check reported
    Search,       // the search panel's result
    DirList,      // the pictures of the folders of the directory list
    Selection,    // Make List of Selected Files, and duplicates shown as a list
    Renamer,      // the renamer's files under their new names
    Tag,          // the pictures of a tag
    TextList,     // a text file of paths
    Favorites,    // the collated favorite folders
    SetFile,      // a set or BrowseAdd file
};

struct ListOriginTraits {
    int icon;                   // the image index of each row
    bool showListView;          // the list view page comes to the front once the rows are in
    bool forgetsBrowsedFolder;  // the next click on the browser's folder lists it again
    bool thumbHeader;           // the thumbnail header reads "Thumbnail View"; else it is empty
    // Row 0 becomes current and selected. Otherwise no row stays selected and the gallery
    // aims at row 0, even when there is none.
    bool selectsFirst;
};

// The lists a command fills itself (text list, favorites, sets) turn to the list view
// before they start, so they do not ask for it again at the end.
constexpr ListOriginTraits traitsOf(ListOrigin origin)
{
    switch (origin) {
    case ListOrigin::Emptied:     return {0, true, false, true, true};
    case ListOrigin::Dropped:     return {0, true, false, true, true};
    case ListOrigin::Category:    return {0, false, true, true, true};
    case ListOrigin::CheckReport: return {0, true, true, true, true};
    case ListOrigin::Search:      return {5, false, true, true, true};
    case ListOrigin::DirList:     return {2, false, true, true, true};
    case ListOrigin::Selection:   return {0, false, true, true, true};
    case ListOrigin::Renamer:     return {0, false, false, true, true};
    case ListOrigin::Tag:         return {7, true, true, true, true};
    case ListOrigin::TextList:    return {6, false, false, false, true};
    case ListOrigin::Favorites:   return {5, false, true, false, false};
    case ListOrigin::SetFile:     return {4, false, false, false, false};
    }
    return {0, false, true, true, true};
}

} // namespace kalmora
