#include "interchange/ui/TfrmDLGExportToSorvane.h"

#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalmora {
namespace {

constexpr int kLabelWidth = 161;

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(kLabelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::white);
    label->setPalette(p);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A name picked without an extension gets the field's default one.
QString withDefaultExtension(const QString& name, const QString& extension)
{
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + extension;
}

} // namespace

TfrmDLGExportToSorvane::TfrmDLGExportToSorvane(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs)
{
    setWindowTitle(QStringLiteral("Export Kalmora to Sorvane"));
    setFixedSize(663, 528);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    const auto fileRow = [&](int row, const QString& label, QLineEdit*& edit, QPushButton*& button) {
        edit = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("..."), this);
        button->setFixedWidth(32);
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        line->addWidget(button);
        grid->addWidget(fieldLabel(label, this), row, 0);
        grid->addLayout(line, row, 1);
    };
    fileRow(0, QStringLiteral("Kalmora Filename : "), feKalmora, feKalmoraButton);
    fileRow(1, QStringLiteral("SetLib Filename : "), feSetLib, feSetLibButton);
    fileRow(2, QStringLiteral("Output Filename : "), deOutput, deOutputButton);
    feKalmora->setObjectName(QStringLiteral("feKalmora"));
    feSetLib->setObjectName(QStringLiteral("feSetLib"));
    deOutput->setObjectName(QStringLiteral("deOutput"));

    chkGenerateSetLib = new QCheckBox(QStringLiteral("Generate .SetLib"), this);
    chkGenerateSetLib->setObjectName(QStringLiteral("chkGenerateSetLib"));
    grid->addWidget(fieldLabel(QStringLiteral("Generate .SetLib"), this), 3, 0);
    grid->addWidget(chkGenerateSetLib, 3, 1);
    chkOverwrite = new QCheckBox(QStringLiteral("Overwrite Files?"), this);
    chkOverwrite->setObjectName(QStringLiteral("chkOverwrite"));
    grid->addWidget(fieldLabel(QStringLiteral("Overwrite Files : "), this), 4, 0);
    grid->addWidget(chkOverwrite, 4, 1);

    btnGo = new QPushButton(QStringLiteral("&Make Files"), this);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    auto* goRow = new QHBoxLayout;
    goRow->addStretch(1);
    goRow->addWidget(btnGo);

    auto* logHeading = new QLabel(QStringLiteral("Log : "), this);
    QFont bold = logHeading->font();
    bold.setBold(true);
    logHeading->setFont(bold);
    lbLog = new QListWidget(this);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->setRange(0, 100);
    pbar->setValue(0);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(goRow);
    layout->addWidget(logHeading);
    layout->addWidget(lbLog, 1);
    layout->addWidget(pbar);
    layout->addWidget(buttons);

    connect(feKalmoraButton, &QPushButton::clicked, this, &TfrmDLGExportToSorvane::browseKalmora);
    connect(feSetLibButton, &QPushButton::clicked, this, &TfrmDLGExportToSorvane::browseSetLib);
    connect(deOutputButton, &QPushButton::clicked, this, &TfrmDLGExportToSorvane::browseOutput);
    connect(btnGo, &QPushButton::clicked, this, &TfrmDLGExportToSorvane::btnGoClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SetExportFields TfrmDLGExportToSorvane::fields() const
{
    return {pathFromQ(feKalmora->text()), pathFromQ(feSetLib->text()), pathFromQ(deOutput->text()),
            chkOverwrite->isChecked(), chkGenerateSetLib->isChecked()};
}

void TfrmDLGExportToSorvane::setFields(const SetExportFields& f)
{
    feKalmora->setText(pathToQ(f.collectionFile));
    feSetLib->setText(pathToQ(f.setLibFile));
    deOutput->setText(pathToQ(f.outputDir));
    chkOverwrite->setChecked(f.overwrite);
    chkGenerateSetLib->setChecked(f.generateSetLib);
}

void TfrmDLGExportToSorvane::AddExportLogLine(const QString& text)
{
    lbLog->addItem(text);
    lbLog->setCurrentRow(lbLog->count() - 1);
}

QString TfrmDLGExportToSorvane::startFolder(const QString& field) const
{
    return field.isEmpty() ? QDir::homePath() : QFileInfo(field).absolutePath();
}

void TfrmDLGExportToSorvane::browseKalmora()
{
    const QString name = dialogs_.getOpenFileName(QStringLiteral("Select Kalmora Document"),
                                                  startFolder(feKalmora->text()),
                                                  QStringLiteral("Kalmora Collection Document (*.Kalmora)"));
    if (!name.isEmpty())
        feKalmora->setText(withDefaultExtension(name, QStringLiteral(".Kalmora")));
}

void TfrmDLGExportToSorvane::browseSetLib()
{
    const QString name = dialogs_.getSaveFileName(QStringLiteral("Select Sorvane SetLib Document"),
                                                  startFolder(feSetLib->text()),
                                                  QStringLiteral("Sorvane Set Library (*.setLib)"),
                                                  QStringLiteral(".setLib"));
    if (!name.isEmpty())
        feSetLib->setText(withDefaultExtension(name, QStringLiteral(".setLib")));
}

void TfrmDLGExportToSorvane::browseOutput()
{
    // Built here rather than through the plain folder picker: hidden folders are shown.
    QFileDialog picker(this, QString(), deOutput->text().isEmpty() ? QDir::homePath() : deOutput->text());
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    if (dialogs_.exec(picker) != QDialog::Accepted)
        return;
    const QStringList chosen = picker.selectedFiles();
    if (!chosen.isEmpty())
        deOutput->setText(chosen.first());
}

void TfrmDLGExportToSorvane::btnGoClick()
{
    if (exporting_)
        return;
    const SetExportFields f = fields();
    if (f.collectionFile.empty() || !QFileInfo(pathToQ(f.collectionFile)).isFile()) {
        dialogs_.showMessage(QStringLiteral("Please select a valid .Kalmora file!"));
        return;
    }
    if (f.outputDir.empty()) {
        dialogs_.showMessage(QStringLiteral("Must supply an output directory!"));
        return;
    }
    if (f.setLibFile.empty())
        dialogs_.showMessage(QStringLiteral("No .setLib file selected, so one will not be generated!"));

    // Messages are pumped during the export: a second click or closing the dialog must
    // wait until it ends.
    exporting_ = true;
    btnGo->setEnabled(false);
    buttons->setEnabled(false);
    pbar->setValue(0);
    lbLog->clear();
    SetExportEvents events;
    events.log = [this](const std::string& line) { AddExportLogLine(pathToQ(line)); };
    events.progressMaximum = [this](int maximum) { pbar->setMaximum(std::max(maximum, 0)); };
    events.progress = [this](int position) {
        pbar->setValue(position);
        QCoreApplication::processEvents();
    };
    const SetExportResult result = ExportCollectionToSets(f, events, env_);
    exporting_ = false;
    btnGo->setEnabled(true);
    buttons->setEnabled(true);
    if (!result.completed)
        dialogs_.showMessage(QStringLiteral("The export stopped: %1").arg(pathToQ(result.error)));
}

void TfrmDLGExportToSorvane::done(int result)
{
    if (!exporting_)
        QDialog::done(result);
}

} // namespace kalmora
