/*
 * Keeps a list of folders as plain text, one to a line, and turns it into the picture list. The
 * text box is the only store: settings, list files and the Make List job go through lines() and
 * setLines() or append to the box directly, so hand-typed edits count like added folders. Loading
 * and saving share one job and leave the window free, while making the list has a job of its own
 * and waits until the job runner is idle. Job work gets copies of what it needs and posts back
 * what touches widgets.
 */
#include "tools/ui/DirListPanel.h"

#include "workspace/MainContext.h"
#include "workspace/Settings.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Ribbon.h"
#include "tools/DirList.h"
#include "tools/TextList.h"
#include "workspace/JobRunner.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kalmora {

namespace {
const QString kFolderListFilter = QStringLiteral("Text Documents (*.txt)");
}

DirListPanel::DirListPanel(MainContext& main, QWidget* parent) : QWidget(parent), main_(main)
{
    setObjectName(QStringLiteral("tsDirListPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    deToAdd = new QLineEdit(this);
    deToAdd->setObjectName(QStringLiteral("deToAdd"));
    deToAdd->setPlaceholderText(QStringLiteral("Folder to add"));
    connect(deToAdd, &QLineEdit::returnPressed, this, &DirListPanel::SpeedButton1Click);
    top->addWidget(deToAdd, 1);

    // Takes the member pointer by reference, so each call both creates the button and fills its
    // field; the order of the calls is the order on the row.
    auto button = [&](QToolButton*& b, const char* name, const char* icon, const char* tip, auto handler) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(ThemeIcon(icon));
        b->setToolTip(QString::fromLatin1(tip));
        connect(b, &QToolButton::clicked, this, handler);
        top->addWidget(b);
    };
    button(deToAddBrowse, "deToAddBrowse", "folder-open", "Choose a folder", &DirListPanel::chooseFolder);
    button(SpeedButton1, "SpeedButton1", "list-add", "Add the folder to the list", &DirListPanel::SpeedButton1Click);
    button(btnLoadDirList, "btnLoadDirList", "document-open", "Load a list of folders", &DirListPanel::btnLoadDirListClick);
    button(btnSaveDirList, "btnSaveDirList", "document-save", "Save the list of folders", &DirListPanel::btnSaveDirListClick);

    memDirs = new QPlainTextEdit(this);
    memDirs->setObjectName(QStringLiteral("memDirs"));
    memDirs->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnMakeList = new QPushButton(QStringLiteral("&Make List"), this);
    btnMakeList->setObjectName(QStringLiteral("btnMakeList"));
    connect(btnMakeList, &QPushButton::clicked, this, &DirListPanel::btnMakeListClick);

    column->addLayout(top);
    column->addWidget(memDirs, 1);
    column->addWidget(btnMakeList);
}

void DirListPanel::restore(const Settings& settings)
{
    // Appends to what the box holds and does not clear it first.
    for (const std::string& d : settings.dirCollate)
        memDirs->appendPlainText(pathToQ(d));
}

void DirListPanel::store(Settings& settings) const { settings.dirCollate = lines(); }

std::vector<std::string> DirListPanel::lines() const
{
    // Splitting an empty text gives one empty string, which the next step drops, so an empty box
    // is an empty list. Only one such line goes: "a\n\n" splits into "a", "" and "" and comes back
    // as "a" and "". Blank lines further up are kept as empty paths.
    QStringList text = memDirs->toPlainText().split(QLatin1Char('\n'));
    if (!text.isEmpty() && text.back().isEmpty())
        text.removeLast();
    std::vector<std::string> out;
    out.reserve(size_t(text.size()));
    for (const QString& line : text)
        out.push_back(pathFromQ(line));
    return out;
}

void DirListPanel::setLines(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const std::string& line : lines)
        text << pathToQ(line);
    memDirs->setPlainText(text.join(QLatin1Char('\n')));
}

bool DirListPanel::addFolder(const std::string& folder)
{
    // The check works on a copy of the lines. When the folder is accepted its final form is the
    // last element, so that one is appended to the box, not the argument, and the user's other
    // lines are left untouched.
    std::vector<std::string> current = lines();
    if (!AddFolderLine(current, folder))
        return false;
    memDirs->appendPlainText(pathToQ(current.back()));
    return true;
}

void DirListPanel::chooseFolder()
{
    // Only fills the edit field; the folder joins the list when SpeedButton1Click runs. A
    // cancelled dialog gives an empty string and keeps the typed text.
    const QString folder = main_.dialogs().getExistingDirectory(QStringLiteral("Folder to add"), deToAdd->text());
    if (!folder.isEmpty())
        deToAdd->setText(folder);
}

void DirListPanel::SpeedButton1Click() { addFolder(pathFromQ(deToAdd->text())); }

void DirListPanel::btnLoadDirListClick()
{
    const QString file = main_.dialogs().getOpenFileName(QStringLiteral("Load a text file of directories"), QString(),
                                                         kFolderListFilter);
    // One job serves loading and saving, so neither can start while the other is at work on a
    // list.
    if (file.isEmpty() || fileJob_.running())
        return;
    JobSpec spec;
    spec.name = QStringLiteral("Load Folder List");
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;  // nothing waits for it: Stop leaves the lines as they are
    spec.work = [this, listFile = pathFromQ(file)](JobControl& job) {
        job.at(listFile);
        Result<std::vector<std::string>> read = ReadTextList(listFile);
        // The result travels to the window inside the post. Only a successful read replaces the
        // lines; a failed one shows its reason and leaves them.
        job.post([this, read = std::move(read)] {
            if (read)
                setLines(read.value());
            else
                main_.dialogs().showMessage(toQ(read.outcome().text()));
        });
    };
    fileJob_.start(main_.jobs(), std::move(spec));
}

void DirListPanel::btnSaveDirListClick()
{
    const QString file = main_.dialogs().getSaveFileName(QStringLiteral("Save a text file of directories"), QString(),
                                                         kFolderListFilter, QStringLiteral("txt"));
    if (file.isEmpty() || fileJob_.running())
        return;
    JobSpec spec;
    spec.name = QStringLiteral("Save Folder List");
    spec.hold = JobHold::Nothing;
    // The lines are taken now, so edits made while the file is being written do not get into it.
    spec.work = [this, listFile = pathFromQ(file), folders = lines()](JobControl& job) {
        job.at(listFile);
        // Success says nothing; only a failure is posted.
        if (const Outcome written = WriteTextList(listFile, folders); !written)
            job.post([this, error = written.text()] { main_.dialogs().showMessage(toQ(error)); });
    };
    fileJob_.start(main_.jobs(), std::move(spec));
}

void DirListPanel::btnMakeListClick()
{
    // The disabled button marks a run from here until its done step; busy() also keeps the list
    // from being replaced under another job that holds the window.
    if (!btnMakeList->isEnabled() || job_.running() || main_.jobs().busy())
        return;
    btnMakeList->setEnabled(false);
    const std::vector<std::string> folders = lines();
    // The maximum is the last index, as the steps carry an index: 4 folders give 3, and an empty
    // list gives -1.
    main_.progressStart(int(folders.size()) - 1);
    main_.setStatus(QStringLiteral("Generating file list..."));
    auto found = std::make_shared<std::vector<std::string>>();
    JobSpec spec;
    spec.name = QStringLiteral("Make List");
    spec.work = [&main = main_, folders, found](JobControl& job) {
        WalkWatch watch;
        watch.entering = [&job](const std::string& entered) { job.at(entered); };
        // The walk gets the job's own stop flag, so Stop can end it inside a folder and not just
        // between two.
        watch.stop = job.stopFlag();
        std::vector<std::string> paths = MakeList(
            folders,
            [&](int i, const std::string& folder) {
                job.post([&main, i, text = QStringLiteral("Processing directory... ") + pathToQ(folder)] {
                    main.progressStep(i);
                    main.setStatus(text);
                });
            },
            watch);
        // The paths reach the shared vector through a post, so the worker does not write to what
        // the done step reads.
        job.post([found, paths = std::move(paths)]() mutable { *found = std::move(paths); });
    };
    // The stopped flag is ignored on purpose: a stopped run still replaces the list with what was
    // found, and the button must come back either way.
    spec.done = [this, found](bool) {
        main_.replaceList(std::move(*found), ListOrigin::DirList);
        btnMakeList->setEnabled(true);
    };
    job_.start(main_.jobs(), std::move(spec));
}

} // namespace kalmora
