/*
 * Builds the search form, moves its fields to and from the settings, and runs a picture search as
 * a job. Enter in the term box and the Go button lead to the same slot, which clears the list,
 * gives the worker plain copies of the fields and puts the paths found into the list when the job
 * ends. The combo box itself holds the search history, which is read back from its items when
 * needed.
 */
#include "tools/ui/SearchPanel.h"

#include "workspace/MainContext.h"
#include "workspace/Settings.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Ribbon.h"
#include "tools/SearchFiles.h"
#include "workspace/JobRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace kalmora {

SearchPanel::SearchPanel(MainContext& main, QWidget* parent) : QWidget(parent), main_(main)
{
    setObjectName(QStringLiteral("tsSearchPanel"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(6, 8, 6, 6);

    txtSearchTerm = new QComboBox(this);
    txtSearchTerm->setObjectName(QStringLiteral("txtSearchTerm"));
    txtSearchTerm->setEditable(true);
    // Searching adds a term to the history itself, once; Enter must not add it twice.
    txtSearchTerm->setInsertPolicy(QComboBox::NoInsert);
    txtSearchTerm->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    connect(txtSearchTerm->lineEdit(), &QLineEdit::returnPressed, this, &SearchPanel::BitBtn1Click);

    cboSearchType = new QComboBox(this);
    cboSearchType->setObjectName(QStringLiteral("cboSearchType"));
    // The order matters: index 0 is read as Exact when a search starts, and the index itself is
    // what gets stored in the settings.
    cboSearchType->addItems({QStringLiteral("Exact"), QStringLiteral("Containing")});

    chkRecurse = new QCheckBox(QStringLiteral("Search Directory Recursively"), this);
    chkRecurse->setObjectName(QStringLiteral("chkRecurse"));

    deDir = new QLineEdit(this);
    deDir->setObjectName(QStringLiteral("deDir"));
    deDirBrowse = new QToolButton(this);
    deDirBrowse->setObjectName(QStringLiteral("deDirBrowse"));
    deDirBrowse->setIcon(ThemeIcon("folder-open"));
    deDirBrowse->setToolTip(QStringLiteral("Choose the folder to search"));
    connect(deDirBrowse, &QToolButton::clicked, this, &SearchPanel::chooseFolder);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(deDir, 1);
    dirRow->addWidget(deDirBrowse);

    BitBtn1 = new QPushButton(ThemeIcon("system-search"), QStringLiteral("&Go"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, &SearchPanel::BitBtn1Click);

    form->addRow(QStringLiteral("Search Term : "), txtSearchTerm);
    form->addRow(QStringLiteral("Search Type : "), cboSearchType);
    form->addRow(QStringLiteral("Recursive : "), chkRecurse);
    form->addRow(QStringLiteral("Search Directory : "), dirRow);
    form->addRow(BitBtn1);
}

// Meant for a freshly built panel: the terms are appended without clearing the box, so a second
// call would list them twice.
void SearchPanel::restore(const Settings& settings)
{
    // Forces a stored value into the two choices: 7 becomes 1 and -1 becomes 0.
    cboSearchType->setCurrentIndex(std::clamp(settings.searchType, 0, 1));
    for (const std::string& term : settings.searchMRU)
        txtSearchTerm->addItem(toQ(term));
    // Set after the items, because adding the first item to an empty combo box makes it current
    // and puts its text in the edit field.
    txtSearchTerm->setEditText(toQ(settings.lastTerm));
    chkRecurse->setChecked(settings.recurse);
    deDir->setText(pathToQ(settings.lastPath));
}

void SearchPanel::store(Settings& settings) const
{
    settings.searchType = cboSearchType->currentIndex();
    settings.searchMRU = history();
    // The text as typed, which need not be among the history items.
    settings.lastTerm = fromQ(txtSearchTerm->currentText());
    settings.recurse = chkRecurse->isChecked();
    settings.lastPath = pathFromQ(deDir->text());
}

std::vector<std::string> SearchPanel::history() const
{
    std::vector<std::string> terms;
    for (int i = 0; i < txtSearchTerm->count(); ++i)
        terms.push_back(fromQ(txtSearchTerm->itemText(i)));
    return terms;
}

void SearchPanel::chooseFolder()
{
    // The dialog starts at the folder now in the field; an empty result leaves the field
    // unchanged.
    const QString folder = main_.dialogs().getExistingDirectory(QStringLiteral("Search Directory"), deDir->text());
    if (!folder.isEmpty())
        deDir->setText(folder);
}

void SearchPanel::BitBtn1Click()
{
    const QString termText = txtSearchTerm->currentText();
    const std::string term = fromQ(termText);
    const std::string folder = pathFromQ(deDir->text());
    if (term.empty() || folder.empty()) {
        main_.forgetBrowsedFolder();
        return;
    }
    // One search at a time, and none while a job works on the list.
    if (!BitBtn1->isEnabled() || job_.running() || main_.jobs().busy())
        return;
    // Enabled again only in spec.done, so a return added between here and job_.start would leave
    // the button disabled.
    BitBtn1->setEnabled(false);
    main_.progressStart(0);
    main_.ClearSelection();
    main_.fileList().clear();
    main_.showViewPage(ViewPage::List);
    main_.SyncViewStyleButtons();
    main_.invalidateThumbnails();

    std::vector<std::string> terms = history();
    // terms is a local copy of the box's items, so a new term has to be added to the box
    // separately.
    if (AddToSearchHistory(terms, term)) {
        txtSearchTerm->addItem(termText);
        txtSearchTerm->setEditText(termText);
    }
    main_.setStatus(QStringLiteral("Searching..."));
    // The widgets are read here, before the job starts, so the worker never has to touch them.
    const auto type = cboSearchType->currentIndex() == 0 ? SearchType::Exact : SearchType::Containing;
    const bool recurse = chkRecurse->isChecked();
    auto found = std::make_shared<std::vector<std::string>>();
    JobSpec spec;
    spec.name = QStringLiteral("Search");
    spec.work = [&main = main_, folder, term, type, recurse, found](JobControl& job) {
        WalkWatch watch;
        watch.entering = [&job](const std::string& entered) { job.at(entered); };
        // Gives the walk the job's stop flag, so Stop can take effect inside SearchPictures, which
        // is a single call for the worker.
        watch.stop = job.stopFlag();
        std::vector<std::string> paths = SearchPictures(folder, term, type, recurse, watch);
        if (!paths.empty()) {
            // last is computed at capture, before paths is moved away below. It is the last index,
            // not the count: 12 paths show 11.
            job.post([&main, last = int(paths.size()) - 1] {
                main.setStatus(QStringLiteral("Filtering Search Results...") + QString::number(last));
            });
        }
        job.post([found, paths = std::move(paths)]() mutable { *found = std::move(paths); });
    };
    // Runs the same way for a stopped search: the list is replaced with whatever was handed over,
    // possibly nothing, and the button is enabled again afterwards.
    spec.done = [this, found](bool) {
        main_.replaceList(std::move(*found), ListOrigin::Search);
        BitBtn1->setEnabled(true);
    };
    job_.start(main_.jobs(), std::move(spec));
}

} // namespace kalmora
