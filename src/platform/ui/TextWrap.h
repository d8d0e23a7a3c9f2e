#pragma once
// Long texts in dialogs: a label wraps only between words, so a long path would make
// a message box wider than the screen. These helpers give such runs break points.

#include <QString>

class QFontMetrics;
class QWidget;

namespace kalmora {

// `text` with a line break inserted into every run without blanks that is wider than
// `maxWidth` pixels, preferably after a path separator. Everything else is unchanged.
QString BreakLongRuns(const QString& text, const QFontMetrics& metrics, int maxWidth);

// The widest run of a message's text that a message box over `parent` (or on the
// primary screen) shows whole.
int MessageTextWidth(const QWidget* parent);

} // namespace kalmora
