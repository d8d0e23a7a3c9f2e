/*
 * Builds one complete HTML page as a string: a fixed head with a link bar, a table row for each
 * visible command that has a shortcut, then the closing tags. Rows keep the order of the table
 * passed in, and nothing is remembered between calls. Two small helpers turn a command's category
 * into its display name and make text fit to stand inside HTML.
 */
#include "mainwindow/KeysPage.h"

#include "mainwindow/TfrmMain.h"

#include <QKeySequence>
#include <QStringList>

namespace kalmora {

namespace {

// Where a command acts, in the words of the help pages.
QString placeOf(const QString& category)
{
    // Matched by exact, case-sensitive comparison; a renamed category in the action table needs
    // its entry here renamed too.
    static const std::pair<const char*, const char*> places[] = {
        {"App", "Program"},        {"File", "Collection file"}, {"Collection", "Collection"},
        {"Help", "Help"},          {"Favorites", "Favorites"},  {"Tools", "Tools"},
        {"Clipboard", "Clipboard"}, {"Tags", "Tags"},           {"ListView", "List view"},
        {"Gallery", "Gallery"},    {"Thumbs", "Thumbnails"},    {"Edit", "Selection"},
        {"Options", "Options"},    {"View", "View styles"},     {"Wallpaper", "Wallpaper"}};
    for (const auto& [name, place] : places)
        if (category == QLatin1String(name))
            return QString::fromLatin1(place);
    // A category without an entry appears under its own name, so its cell is not left blank.
    return category;
}

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

QString KeysPageHtml(const std::vector<ActionDef>& table)
{
    QString html = QStringLiteral(
        "<html>\n<head><title>Keys</title></head>\n"
        "<body style=\"font-family: 'DejaVu Sans', sans-serif; color: #1e2f44;\">\n"
        "<table width=\"100%\" cellpadding=\"8\" cellspacing=\"0\" bgcolor=\"#2f5a92\"><tr>\n"
        "<td><b><a href=\"Welcome.html\">Welcome</a></b></td>\n"
        "<td><b><a href=\"GettingStarted.html\">The main window</a></b></td>\n"
        "<td><b><a href=\"Views.html\">List, gallery and thumbnails</a></b></td>\n"
        "<td><b><a href=\"Collections.html\">Collections</a></b></td>\n"
        "<td><b><a href=\"Tools.html\">Tools and tags</a></b></td>\n"
        "<td><b><a href=\"Keys.html\">Keys</a></b></td>\n"
        "</tr></table>\n"
        "<h2>Keys</h2>\n"
        "<p>Every shortcut of Kalmora, in the order of its commands. Delete moves the selected files to the "
        "desktop's Trash, from where they can be brought back; Shift+Delete deletes them for good, after a "
        "question. Ctrl+A selects every row of the list, but adds a category while the category list has "
        "the focus.</p>\n"
        "<table cellpadding=\"5\" cellspacing=\"0\" border=\"1\" style=\"border-color:#a9bfd6\">\n"
        "<tr bgcolor=\"#2f5a92\"><td><font color=\"white\"><b>Key</b></font></td>"
        "<td><font color=\"white\"><b>Command</b></font></td><td><font color=\"white\"><b>Where</b></font></td></tr>\n");
    int row = 0;
    for (const ActionDef& def : table) {
        // The shortcut is dereferenced here, so a command without one must carry an empty string,
        // not a null pointer.
        if (!*def.shortcut || !def.visible)
            continue;
        QStringList keys;
        // Portable text keeps the key names independent of platform and language, so the page
        // comes out alike everywhere. "Ctrl+C; Ctrl+Ins" becomes "Ctrl+C or Ctrl+Ins".
        for (const QKeySequence& key : QKeySequence::listFromString(QString::fromLatin1(def.shortcut)))
            keys << key.toString(QKeySequence::PortableText);
        const QString key = keys.join(QStringLiteral(" or "));
        // The counter moves only for rows written, so skipped commands do not disturb the
        // striping: rows 0 and 2 are plain, 1 and 3 tinted. All three values go to a single arg
        // call, which keeps a "%1" inside a caption from being taken for a placeholder.
        html += (row++ % 2 ? QStringLiteral("<tr bgcolor=\"#dbe6f4\">") : QStringLiteral("<tr>"))
                + QStringLiteral("<td>%1</td><td>%2</td><td>%3</td></tr>\n")
                      .arg(escaped(key), escaped(QString::fromUtf8(def.caption)),
                           escaped(placeOf(QString::fromLatin1(def.category))));
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html;
}

} // namespace kalmora
