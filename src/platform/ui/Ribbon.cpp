/*
 * Builds a tabbed tool strip from a QTabBar over a QStackedWidget, where tab n shows page n.
 * Callers add a tab, then panes to that tab by its index, then buttons to the pane, and each new
 * item lands to the right of the earlier ones. Buttons made from an action copy its state now and
 * again at every change, and send their clicks back to it. Icons come from the desktop theme,
 * which is settled once per run, with the style's standard icons as a substitute.
 */
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kalmora {

namespace {

// Type selectors spell the C++ scope "::" as "--", and the "#" selectors match the object names
// set in this file, so renaming either side drops the styling. popupMode="1" is MenuButtonPopup;
// the extra right padding leaves room for its 13 px arrow part.
const char* const kRibbonStyle = R"(
kalmora--Ribbon { background: #c7d8ed; }
QTabBar#ribbonTabs { background: transparent; }
QTabBar#ribbonTabs::tab { background: transparent; color: #1e3b61; padding: 3px 16px; margin-left: 2px;
    border: 1px solid transparent; border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px; }
QTabBar#ribbonTabs::tab:hover { background: #deE8f5; border-color: #a9bfd6; }
QTabBar#ribbonTabs::tab:selected { background: #f7fafd; border-color: #8fa9c8; color: #0d2440; }
QStackedWidget#ribbonPages { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7fafd, stop:0.6 #e9f0f9, stop:1 #d7e3f2);
    border: 1px solid #8fa9c8; border-radius: 2px; }
QLabel#ribbonPaneCaption { color: #3b5a82; font-size: 8pt; background: transparent; }
QFrame#ribbonSeparator { color: #a9bfd6; }
QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 1px 3px; color: #10243d; background: transparent; }
QToolButton:hover { border-color: #e3b350; background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #fff7d8, stop:1 #ffe59a); }
QToolButton:pressed, QToolButton:checked { border-color: #c2913a; background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #fddfa0, stop:1 #fbc55a); }
QToolButton:disabled { color: #8a99ad; }
QToolButton[popupMode="1"] { padding-right: 14px; }
QToolButton::menu-button { width: 13px; border: 1px solid transparent; border-top-right-radius: 3px;
    border-bottom-right-radius: 3px; background: transparent; }
QToolButton::menu-button:hover { border-color: #e3b350; background: #ffe59a; }
QToolButton::menu-arrow { width: 8px; height: 8px; }
)";

// Made without a parent; the layout it is inserted into gives it one.
QFrame* separator()
{
    auto* line = new QFrame;
    line->setObjectName("ribbonSeparator");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The button does not take ownership of the menu, so the caller must keep it alive. With menuOnly
// a press anywhere opens the menu; otherwise the main part still clicks and just the arrow part
// opens it. A null menu leaves a plain button.
void attachMenu(QToolButton* button, QMenu* menu, bool menuOnly)
{
    if (!menu)
        return;
    button->setMenu(menu);
    button->setPopupMode(menuOnly ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
}

} // namespace

// Runs its body once per process, on the first call, so a theme set later by other code is not
// overridden. A desktop's own theme is kept; the candidates are tried just when the name is empty
// or the bare "hicolor" base theme.
void EnsureIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString current = QIcon::themeName();
    // A theme counts as installed when one of the search paths holds its index.theme.
    auto installed = [](const QString& theme) {
        for (const QString& dir : QIcon::themeSearchPaths())
            if (QFileInfo::exists(dir + "/" + theme + "/index.theme"))
                return true;
        return false;
    };
    if (current.isEmpty() || current == "hicolor") {
        for (const char* theme : {"Tango", "Adwaita", "breeze", "oxygen"})
            if (installed(theme)) {
                QIcon::setThemeName(theme);
                break;
            }
    }
    // The fallback fills gaps in the main theme, so it is pointless when both are the same. With
    // Tango and Adwaita installed and no desktop theme, Tango becomes the main theme and Adwaita
    // the fallback; with Adwaita alone, the fallback stays as it was.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
        if (installed("Adwaita") && QIcon::themeName() != "Adwaita")
            QIcon::setFallbackThemeName("Adwaita");
}

QIcon ThemeIcon(const char* name)
{
    EnsureIconTheme();
    const QString n = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(n))
        return QIcon::fromTheme(n);
    // The first matching test wins, so the order matters: "folder-open" gets the folder icon
    // although it also contains "open", while "document-open" reaches the last test. A name that
    // matches nothing gets the plain file icon.
    QStyle::StandardPixmap sp = QStyle::SP_FileIcon;
    if (n.startsWith("folder") || n.startsWith("drive"))
        sp = QStyle::SP_DirIcon;
    else if (n.startsWith("help"))
        sp = QStyle::SP_DialogHelpButton;
    else if (n.contains("exit") || n.contains("log-out"))
        sp = QStyle::SP_DialogCloseButton;
    else if (n.contains("save"))
        sp = QStyle::SP_DialogSaveButton;
    else if (n.contains("open"))
        sp = QStyle::SP_DialogOpenButton;
    return QApplication::style()->standardIcon(sp);
}

// Both pointers must be non-null. Each connection has the other object as its context, so
// destroying either the button or the action ends both links and no lambda runs on a dead pointer.
void bindButtonToAction(QToolButton* button, QAction* action, bool wrapCaption)
{
    auto sync = [button, action, wrapCaption] {
        button->setText(wrapCaption ? Ribbon::largeCaption(action->text()) : action->text());
        button->setIcon(action->icon());
        QString tip = action->text();
        if (!action->shortcut().isEmpty())
            tip += " (" + action->shortcut().toString(QKeySequence::NativeText) + ")";
        button->setToolTip(tip);
        button->setEnabled(action->isEnabled());
        // Checkable has to come before checked, because a button that is not checkable ignores
        // setChecked.
        button->setCheckable(action->isCheckable());
        button->setChecked(action->isChecked());
        button->setVisible(action->isVisible());
    };
    // QAction::changed reports later changes only, so the starting state is copied by hand.
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QToolButton::clicked, action, [action] {
        // A menu-only button has nothing of its own to run.
        action->trigger();
    });
}

// The button row takes all the spare height, which keeps the caption at the bottom edge of the
// pane.
RibbonPane::RibbonPane(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 2, 3, 0);
    column->setSpacing(0);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(2);
    buttons_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(buttons_, 1);
    auto* label = new QLabel(caption, this);
    label->setObjectName("ribbonPaneCaption");
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
}

QString RibbonPane::caption() const { return caption_; }

// Forgetting the open small column makes the next small button start a new one to the right of
// this large button, so buttons keep the order in which they were added.
QToolButton* RibbonPane::makeLarge()
{
    smallColumn_ = nullptr;
    auto* b = new QToolButton(this);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(Ribbon::LargeIcon, Ribbon::LargeIcon));
    b->setAutoRaise(true);
    b->setMinimumWidth(48);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    b->setFocusPolicy(Qt::NoFocus);
    buttons_->addWidget(b);
    return b;
}

// Small buttons fill a column from the top, and a fresh column starts after three or after a large
// button. Five in a row give columns of three and two. smallInColumn_ has meaning only while
// smallColumn_ is set.
QToolButton* RibbonPane::makeSmall()
{
    if (!smallColumn_ || smallInColumn_ == 3) {
        smallColumn_ = new QVBoxLayout;
        smallColumn_->setSpacing(0);
        smallColumn_->setContentsMargins(0, 0, 0, 0);
        buttons_->addLayout(smallColumn_);
        smallInColumn_ = 0;
    }
    auto* b = new QToolButton(this);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(Ribbon::SmallIcon, Ribbon::SmallIcon));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    smallColumn_->addWidget(b, 0, Qt::AlignLeft | Qt::AlignTop);
    ++smallInColumn_;
    return b;
}

QToolButton* RibbonPane::addLargeButton(QAction* action, QMenu* menu, bool menuOnly)
{
    QToolButton* b = makeLarge();
    bindButtonToAction(b, action, true);
    attachMenu(b, menu, menuOnly);
    return b;
}

QToolButton* RibbonPane::addSmallButton(QAction* action, QMenu* menu, bool menuOnly)
{
    QToolButton* b = makeSmall();
    bindButtonToAction(b, action, false);
    attachMenu(b, menu, menuOnly);
    return b;
}

// Nothing is connected here: the caller handles the click, and later changes of text or state are
// up to the caller too.
QToolButton* RibbonPane::addLargeButton(const QString& text, const QIcon& icon, QMenu* menu)
{
    QToolButton* b = makeLarge();
    b->setText(Ribbon::largeCaption(text));
    b->setToolTip(text);
    b->setIcon(icon);
    attachMenu(b, menu, false);
    return b;
}

Ribbon::Ribbon(QWidget* parent) : QWidget(parent)
{
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(kRibbonStyle);
    setFixedHeight(Height);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("ribbonTabs");
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setFocusPolicy(Qt::NoFocus);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("ribbonPages");
    column->addWidget(tabs_);
    column->addWidget(pages_, 1);
    // The tab bar leads and the stack follows, so setCurrentTab only has to move the tab bar.
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
}

// The page goes in before its tab, because adding the first tab makes it current and the signal
// then needs a page to show. Adding both at the end keeps their indexes equal, and that shared
// index is the result. The stretch pushes panes to the left.
int Ribbon::addTab(const QString& caption)
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    row->addStretch(1);
    pages_->addWidget(page);
    return tabs_->addTab(caption);
}

// tab must be an index that addTab returned, since the page is used unchecked. On a new page the
// row holds just the stretch, so the pane goes to 0 and its separator to 1; the next pane then
// goes to 2.
RibbonPane* Ribbon::addPane(int tab, const QString& caption)
{
    QWidget* page = pages_->widget(tab);
    auto* row = static_cast<QHBoxLayout*>(page->layout());
    auto* pane = new RibbonPane(caption, page);
    // Before the closing stretch; a separator after every pane.
    const int at = row->count() - 1;
    row->insertWidget(at, pane);
    row->insertWidget(at + 1, separator());
    return pane;
}

int Ribbon::count() const { return tabs_->count(); }
int Ribbon::currentTab() const { return tabs_->currentIndex(); }
void Ribbon::setCurrentTab(int tab) { tabs_->setCurrentIndex(tab); }
QString Ribbon::tabText(int tab) const { return tabs_->tabText(tab); }

// Panes are direct children of their page, so the search need not go deeper, and separators are
// left out by type. An index without a page gives an empty list.
QList<RibbonPane*> Ribbon::panes(int tab) const
{
    QWidget* page = pages_->widget(tab);
    return page ? page->findChildren<RibbonPane*>(Qt::FindDirectChildrenOnly) : QList<RibbonPane*>{};
}

// Ampersands are removed first, so mnemonic marks do not count towards the length. Up to nine
// characters, or without a blank, the caption stays on one line. "Move to folder" has 14
// characters and its middle at 7; the blanks are at 4 and 7, so it becomes "Move to" over
// "folder". On a tie the earlier blank wins, and the chosen blank is replaced by the line break.
QString Ribbon::largeCaption(const QString& text)
{
    QString plain = text;
    plain.remove('&');
    if (plain.size() <= 9 || !plain.contains(' '))
        return plain;
    // The blank nearest the middle splits the caption into two balanced lines.
    const int mid = int(plain.size()) / 2;
    int best = -1;
    for (int i = 0; i < plain.size(); ++i)
        if (plain[i] == ' ' && (best < 0 || std::abs(i - mid) < std::abs(best - mid)))
            best = i;
    return plain.left(best) + '\n' + plain.mid(best + 1);
}

} // namespace kalmora
