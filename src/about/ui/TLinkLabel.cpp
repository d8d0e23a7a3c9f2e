/*
 * Makes a plain label behave as a link by turning mouse events into font changes and a call to a
 * replaceable opener. The event overrides let QLabel act first and then call the lblHLGoogle
 * methods, which can also be called directly without an event.
 */
#include "about/ui/TLinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace kalmora {

TLinkLabel::TLinkLabel(const QString& text, const QUrl& address, QWidget* parent)
    : QLabel(text, parent), address_(address), opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    // Shows the text as given; markup in it is not interpreted.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setToolTip(address.toString());
    // A style sheet, so that the window's own palette cannot turn the link black.
    setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
    setHovered(false);
}

void TLinkLabel::setHovered(bool hovered)
{
    // Starts from the current font, so family and size survive the change.
    QFont f = font();
    f.setUnderline(true);
    f.setBold(hovered);
    f.setItalic(hovered);
    setFont(f);
}

void TLinkLabel::lblHLGoogleMouseEnter() { setHovered(true); }

void TLinkLabel::lblHLGoogleMouseLeave() { setHovered(false); }

void TLinkLabel::lblHLGoogleClick()
{
    // setOpener may have stored an empty function, and calling one throws.
    if (opener_)
        opener_(address_);
}

void TLinkLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    lblHLGoogleMouseEnter();
}

void TLinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    lblHLGoogleMouseLeave();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The label still gets the release after the mouse was dragged off it, so the position check
    // lets the user back out of a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        lblHLGoogleClick();
}

} // namespace kalmora
