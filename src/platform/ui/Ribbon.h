#pragma once
// A small ribbon: tabs of panes; a pane holds large buttons (32 px icon over a caption)
// and columns of up to three small buttons (22 px icon beside the caption), with the
// pane's caption underneath. Buttons only trigger actions or open menus.

#include <QToolButton>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QMenu;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace kalmora {

class RibbonPane : public QWidget {
    Q_OBJECT
public:
    RibbonPane(const QString& caption, QWidget* parent = nullptr);

    // The button follows the action (text, icon, enabled, checked, visible) and triggers it.
    // menu: MenuButtonPopup by default, InstantPopup when menuOnly.
    QToolButton* addLargeButton(QAction* action, QMenu* menu = nullptr, bool menuOnly = false);
    QToolButton* addSmallButton(QAction* action, QMenu* menu = nullptr, bool menuOnly = false);
    // Buttons that are not bound to one action (view-style buttons, menu holders).
    QToolButton* addLargeButton(const QString& text, const QIcon& icon, QMenu* menu = nullptr);

    QString caption() const;

private:
    QToolButton* makeLarge();
    QToolButton* makeSmall();
    QHBoxLayout* buttons_;
    QVBoxLayout* smallColumn_ = nullptr;
    int smallInColumn_ = 0;
    QString caption_;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    int addTab(const QString& caption);
    RibbonPane* addPane(int tab, const QString& caption);
    int count() const;
    int currentTab() const;
    void setCurrentTab(int tab);
    QString tabText(int tab) const;
    QList<RibbonPane*> panes(int tab) const;

    static constexpr int Height = 112;
    static constexpr int LargeIcon = 32;
    static constexpr int SmallIcon = 22;

    // Caption of a large button: broken into two lines near the middle when long.
    static QString largeCaption(const QString& text);

private:
    QTabBar* tabs_;
    QStackedWidget* pages_;
};

// Icons come from the desktop's theme; without a desktop (no theme set) the first
// installed colour theme is chosen once. A style icon stands in for missing names.
void EnsureIconTheme();
QIcon ThemeIcon(const char* name);

// Keeps a tool button in step with an action; a click triggers the action.
void bindButtonToAction(QToolButton* button, QAction* action, bool wrapCaption);

} // namespace kalmora
