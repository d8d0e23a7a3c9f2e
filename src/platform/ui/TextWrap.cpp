#include "platform/ui/TextWrap.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kalmora {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'); }
bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

void appendBroken(QString& out, const QString& run, const QFontMetrics& metrics, int maxWidth)
{
    int start = 0;
    while (start < run.size()) {
        // The longest piece from `start` that fits, at least one character.
        int end = start + 1;
        while (end < run.size() && metrics.horizontalAdvance(run.mid(start, end - start + 1)) <= maxWidth)
            ++end;
        if (end < run.size()) {
            // Break after the last separator when that keeps at least half the line.
            for (int i = end - 1; i > start + (end - start) / 2; --i)
                if (isSeparator(run[i])) {
                    end = i + 1;
                    break;
                }
        }
        out += run.mid(start, end - start);
        if (end < run.size())
            out += QLatin1Char('\n');
        start = end;
    }
}

} // namespace

QString BreakLongRuns(const QString& text, const QFontMetrics& metrics, int maxWidth)
{
    if (maxWidth <= 0)
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 32);
    int i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            out += text[i++];
            continue;
        }
        int j = i;
        while (j < text.size() && !isBlank(text[j]))
            ++j;
        const QString run = text.mid(i, j - i);
        if (metrics.horizontalAdvance(run) > maxWidth)
            appendBroken(out, run, metrics, maxWidth);
        else
            out += run;
        i = j;
    }
    return out;
}

int MessageTextWidth(const QWidget* parent)
{
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().width() : 800;
    // A message box keeps its text within half the screen, at most 500 pixels, less its
    // margins; a run of four fifths of that always fits.
    return std::max(100, std::min(available / 2, 500) * 4 / 5);
}

} // namespace kalmora
