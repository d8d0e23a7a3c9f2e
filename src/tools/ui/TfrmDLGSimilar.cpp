/*
 * Shows groups of similar pictures with a Keep box under each one, and asks in a second, smaller
 * dialog how alike the pictures must be. The first dialog keeps its own copy of the groups and, in
 * keep_, a list of boxes of the same shape; setValues, values and notKept pair the two by group
 * and picture index. The strictness dialog turns a slider position from 0 to 2 into a caption, and
 * the two functions at the end keep that number in the settings file.
 */
#include "tools/ui/TfrmDLGSimilar.h"

#include "foundation/BigIniFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace kalmora {

namespace {

// Indexed by strictness. The slider's range and the clamps to 0..2 below all count on three
// entries.
constexpr const char* kLevelNames[] = {"Identical look", "Very similar", "Similar"};

// Hands the new Keep box back through the reference, unticked; the cell owns it, so the caller
// must not delete it.
QWidget* pictureCell(const SimilarDialogPicture& picture, QCheckBox*& keep, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* layout = new QVBoxLayout(cell);
    auto* image = new QLabel(cell);
    image->setAlignment(Qt::AlignCenter);
    // Holds the space when there is no thumbnail, so the caption does not move up into its place.
    image->setMinimumSize(160, 160);
    if (!picture.thumbnail.isNull())
        image->setPixmap(QPixmap::fromImage(picture.thumbnail));
    layout->addWidget(image);
    const QString path = QFile::decodeName(QByteArray::fromStdString(picture.path));
    const QLocale locale;
    auto* text = new QLabel(QStringLiteral("%1\n%2\n%3 x %4, %5\n%6")
                                .arg(QFileInfo(path).fileName(), locale.formattedDataSize(picture.bytes))
                                .arg(picture.size.width())
                                .arg(picture.size.height())
                                .arg(picture.format, locale.toString(picture.modified, QLocale::ShortFormat)),
                            cell);
    // The caption has the file name only; the full path tells apart files of the same name in
    // different folders.
    text->setToolTip(path);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(text);
    keep = new QCheckBox(QStringLiteral("Keep"), cell);
    layout->addWidget(keep, 0, Qt::AlignHCenter);
    return cell;
}

} // namespace

TfrmDLGSimilar::TfrmDLGSimilar(const std::vector<SimilarDialogGroup>& groups, QWidget* parent)
    : QDialog(parent), groups_(groups)
{
    setWindowTitle(QStringLiteral("Similar Pictures"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Tick the pictures to keep; the others become the selection of the list."), this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* rows = new QVBoxLayout(inner);
    for (size_t g = 0; g < groups_.size(); ++g) {
        const SimilarDialogGroup& group = groups_[g];
        auto* box = new QGroupBox(QStringLiteral("Group %1: %2 pictures, distance at most %3")
                                      .arg(g + 1)
                                      .arg(group.pictures.size())
                                      .arg(group.distance),
                                  inner);
        auto* row = new QHBoxLayout(box);
        // One list for each group, even one without pictures, so keep_[g] stays in step with
        // groups_[g].
        keep_.emplace_back();
        for (const SimilarDialogPicture& picture : group.pictures) {
            QCheckBox* keep = nullptr;
            row->addWidget(pictureCell(picture, keep, box));
            // The list is still empty only for the group's first picture, so three pictures start
            // as ticked, unticked, unticked. This has to come before the push_back.
            keep->setChecked(keep_.back().empty());
            keep_.back().push_back(keep);
        }
        // Takes up the spare width, so the cells of a small group stay together at the left.
        row->addStretch();
        rows->addWidget(box);
    }
    rows->addStretch();
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Select the Others"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 600);
}

// The number of groups is compared before a box is touched, because kept[g] is not checked itself;
// at(p) throws for a group whose list is too short.
void TfrmDLGSimilar::setValues(const Values& values)
{
    if (values.kept.size() != keep_.size())
        throw std::out_of_range("TfrmDLGSimilar: values for another number of groups");
    for (size_t g = 0; g < keep_.size(); ++g)
        for (size_t p = 0; p < keep_[g].size(); ++p)
            keep_[g][p]->setChecked(values.kept[g].at(p));
}

TfrmDLGSimilar::Values TfrmDLGSimilar::values() const
{
    Values out;
    for (const std::vector<QCheckBox*>& group : keep_) {
        out.kept.emplace_back();
        for (const QCheckBox* keep : group)
            out.kept.back().push_back(keep->isChecked());
    }
    return out;
}

// With the first of three pictures ticked, a group adds the second and third paths. A fully ticked
// group adds nothing, and one with no tick adds all its pictures.
std::vector<std::string> TfrmDLGSimilar::notKept() const
{
    std::vector<std::string> out;
    for (size_t g = 0; g < groups_.size(); ++g)
        for (size_t p = 0; p < groups_[g].pictures.size(); ++p)
            if (!keep_[g][p]->isChecked())
                out.push_back(groups_[g].pictures[p].path);
    return out;
}

TfrmDLGSimilarStrictness::TfrmDLGSimilarStrictness(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Similar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("How alike must the pictures of a group be?"), this));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("sldStrictness"));
    slider_->setRange(0, 2);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    layout->addWidget(slider_);
    level_ = new QLabel(this);
    level_->setAlignment(Qt::AlignCenter);
    layout->addWidget(level_);
    // Connected before setValues below, so the caption follows the slider from its first change
    // on.
    connect(slider_, &QSlider::valueChanged, this, &TfrmDLGSimilarStrictness::showLevel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setValues({});
    // Qt sends valueChanged only when the value really changes; this fills the caption without
    // relying on that. The 1 matches the default of Values.
    showLevel(1);
}

// Out-of-range values go to the nearest end: 7 becomes 2, and -1 becomes 0.
void TfrmDLGSimilarStrictness::setValues(const Values& values) { slider_->setValue(std::clamp(values.strictness, 0, 2)); }

TfrmDLGSimilarStrictness::Values TfrmDLGSimilarStrictness::values() const { return {slider_->value()}; }

void TfrmDLGSimilarStrictness::showLevel(int level)
{
    level_->setText(QString::fromLatin1(kLevelNames[std::clamp(level, 0, 2)]));
}

// Clamped on reading, so a hand-edited 9 counts as 2. WriteSimilarStrictness stores its level as
// given.
int ReadSimilarStrictness(const std::string& settingsFile)
{
    TBigIniFile ini(settingsFile);
    return std::clamp(ini.ReadInteger("Settings", "Similar_Strictness", 1), 0, 2);
}

void WriteSimilarStrictness(const std::string& settingsFile, int level)
{
    ChangeIniFile(settingsFile, [level](TBigIniFile& ini) { ini.WriteInteger("Settings", "Similar_Strictness", level); });
}

} // namespace kalmora
