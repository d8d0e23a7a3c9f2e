#pragma once
// A link label: blue and underlined, bold italic while the mouse is over it; a click
// hands its address to the desktop, which opens it in the default web browser.

#include <QLabel>
#include <QUrl>
#include <functional>

namespace kalmora {

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString& text, const QUrl& address, QWidget* parent = nullptr);

    const QUrl& address() const { return address_; }
    // Tests catch the hand-over; the program opens through QDesktopServices.
    void setOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }

    void lblHLGoogleMouseEnter();
    void lblHLGoogleMouseLeave();
    void lblHLGoogleClick();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool hovered);

    QUrl address_;
    std::function<bool(const QUrl&)> opener_;
};

} // namespace kalmora
