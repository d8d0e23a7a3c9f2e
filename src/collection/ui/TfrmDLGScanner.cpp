#include "collection/ui/TfrmDLGScanner.h"
#include "foundation/Paths.h"

#include "platform/ui/Dialogs.h"
#include "platform/QtBridge.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kalmora {

namespace {
QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}
} // namespace

TfrmDLGScanner::TfrmDLGScanner(Dialogs& dialogs, std::function<std::string()> dateText,
                               std::function<std::string()> timeText, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), dateText_(std::move(dateText)), timeText_(std::move(timeText))
{
    setObjectName(QStringLiteral("frmDLGScanner"));
    setWindowTitle(QStringLiteral("Collection Scan for Files"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto makeEdit = [this](const char* name, const char* hint) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setToolTip(QString::fromLatin1(hint));
        return edit;
    };
    feCollectionFile = makeEdit("feCollectionFile", "Select the filename of the collection to use for searching");
    deSearchDir = makeEdit("deSearchDir", "Select the directory to search for collection files");
    deOutputDir = makeEdit("deOutputDir", "Select the directory to output found files to");
    connect(feCollectionFile, &QLineEdit::textChanged, this, &TfrmDLGScanner::feCollectionFileChange);
    connect(feCollectionFile, &QLineEdit::editingFinished, this, &TfrmDLGScanner::feCollectionFileEditingDone);

    auto browseButton = [this](auto handler) {
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("..."));
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };

    chklbOptions = new QListWidget(this);
    chklbOptions->setObjectName(QStringLiteral("chklbOptions"));
    for (const char* option : {"Use filename in check", "Move files when found", "Append Category name to output path",
                               "Recurse search directory"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(option), chklbOptions);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setSizeHint(QSize(0, 17));
    }
    chklbOptions->setFixedHeight(4 * 17 + 2 * chklbOptions->frameWidth() + 2);

    auto* grid = new QGridLayout;
    grid->addWidget(boldLabel(QStringLiteral("Collection Filename : "), this), 0, 0);
    grid->addWidget(feCollectionFile, 0, 1);
    grid->addWidget(browseButton(&TfrmDLGScanner::browseCollection), 0, 2);
    grid->addWidget(boldLabel(QStringLiteral("Search Directory"), this), 1, 0);
    grid->addWidget(deSearchDir, 1, 1);
    grid->addWidget(browseButton([this] { browseFolder(deSearchDir); }), 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("Output Directory : "), this), 2, 0);
    grid->addWidget(deOutputDir, 2, 1);
    grid->addWidget(browseButton([this] { browseFolder(deOutputDir); }), 2, 2);
    grid->addWidget(boldLabel(QStringLiteral("Options : "), this), 3, 0, Qt::AlignTop);
    grid->addWidget(chklbOptions, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    btnOK = new QPushButton(QStringLiteral("&Go"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnOK->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDLGScanner::btnOKClick);

    auto* logHeading = new QLabel(QStringLiteral("Output Log : "), this);
    logHeading->setAlignment(Qt::AlignCenter);
    QFont f = logHeading->font();
    f.setBold(true);
    logHeading->setFont(f);
    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));

    auto makeBar = [this](const char* name) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    };
    pbar_cat = makeBar("pbar_cat");
    pbar_file = makeBar("pbar_file");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(btnOK);
    layout->addWidget(logHeading);
    layout->addWidget(lbLog, 1);
    layout->addWidget(pbar_cat);
    layout->addWidget(pbar_file);
    layout->addWidget(buttons);
    setFixedSize(663, 581);
}

void TfrmDLGScanner::AddLogLine(const QString& text)
{
    lbLog->addItem(text);
    lbLog->setCurrentRow(lbLog->count() - 1);
    lbLog->scrollToItem(lbLog->item(lbLog->count() - 1));
}

QStringList TfrmDLGScanner::logLines() const
{
    QStringList lines;
    for (int i = 0; i < lbLog->count(); ++i)
        lines << lbLog->item(i)->text();
    return lines;
}

void TfrmDLGScanner::btnOKClick()
{
    if (feCollectionFile->text().isEmpty()) {
        AddLogLine(QStringLiteral("Unable to continue...No collection file given!"));
        return;
    }
    if (!FileExists(pathFromQ(feCollectionFile->text()))) {
        AddLogLine(QStringLiteral("Unable to continue...Collection file doesn't exist!"));
        return;
    }
    if (deSearchDir->text().isEmpty()) {
        AddLogLine(QStringLiteral("Unable to continue...No search directory given!"));
        return;
    }
    if (deOutputDir->text().isEmpty()) {
        AddLogLine(QStringLiteral("Unable to continue...Please supply an output directory!"));
        return;
    }
    AddLogLine(QStringLiteral("Starting Scan @ ") + toQ(timeText_()) + QStringLiteral(" on ") + toQ(dateText_()));
    AddLogLine(QString(59, QLatin1Char('=')));
}

void TfrmDLGScanner::browseCollection()
{
    const QString path = dialogs_.getOpenFileName(QStringLiteral("Browse for file"), feCollectionFile->text(),
                                                  QStringLiteral("Kalmora Documents (*.Kalmora)"));
    if (!path.isEmpty())
        feCollectionFile->setText(path);
}

void TfrmDLGScanner::browseFolder(QLineEdit* edit)
{
    const QString dir = dialogs_.getExistingDirectory(QString(), edit->text());
    if (!dir.isEmpty())
        edit->setText(dir);
}

} // namespace kalmora
