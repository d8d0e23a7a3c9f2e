/*
 * Builds a form with a width test, a height test and an And/Or choice, and keeps the same five
 * numbers in the settings file. The constructor makes the widgets with the helpers below and fills
 * them through setValues; values() reads them back. A comparison or And/Or code is the position of
 * its combo entry, so form and settings share one numbering. The dialog itself neither loads nor
 * saves: the two free functions at the end do.
 */
#include "tools/ui/TfrmDLGSelectBy.h"

#include "foundation/BigIniFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace kalmora {

namespace {

QComboBox* comboWith(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);  // not editable: choices only
    return combo;
}

QSpinBox* spinBox(QWidget* parent, const char* name)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // A new QSpinBox holds 0 to 99 and setValue clamps to the range, so a stored width of 1920
    // would turn into 99 without this.
    spin->setRange(INT_MIN, INT_MAX);
    return spin;
}

QLabel* rowLabel(QWidget* parent, const char* text)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A stored code outside the list shows no entry rather than a wrong one.
void setIndex(QComboBox* combo, int code) { combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1); }

} // namespace

TfrmDLGSelectBy::TfrmDLGSelectBy(QWidget* parent) : QDialog(parent)
{
    setObjectName("TfrmDLGSelectBy");
    setWindowTitle("Select by Size");
    // The order sets the codes: 0 Equal To, 1 Greater Than, 2 Less Than. Moving entries would
    // change the meaning of criteria already stored.
    const QStringList comparisons = {"Equal To", "Greater Than", "Less Than"};
    cboWidth_Type = comboWith(this, "cboWidth_Type", comparisons);
    seWidth = spinBox(this, "seWidth");
    cboAndOr = comboWith(this, "cboAndOr", {"And", "Or"});
    cboHeight_Type = comboWith(this, "cboHeight_Type", comparisons);
    seHeight = spinBox(this, "seHeight");

    auto* grid = new QGridLayout;
    grid->addWidget(rowLabel(this, "Width Is... : "), 0, 0);
    grid->addWidget(cboWidth_Type, 0, 1);
    grid->addWidget(seWidth, 0, 2);
    grid->addWidget(rowLabel(this, "And/Or : "), 1, 0);
    grid->addWidget(cboAndOr, 1, 1, 1, 2);
    grid->addWidget(rowLabel(this, "Height Is... : "), 2, 0);
    grid->addWidget(cboHeight_Type, 2, 1);
    grid->addWidget(seHeight, 2, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    resize(474, 111);
    setValues({});
}

// An unlisted code leaves its combo blank: a heightType of 7 gives index -1, and values() then
// returns -1 for it, not 7.
void TfrmDLGSelectBy::setValues(const Values& criteria)
{
    seWidth->setValue(criteria.width);
    setIndex(cboWidth_Type, criteria.widthType);
    seHeight->setValue(criteria.height);
    setIndex(cboHeight_Type, criteria.heightType);
    setIndex(cboAndOr, criteria.andOr);
}

TfrmDLGSelectBy::Values TfrmDLGSelectBy::values() const
{
    // Filled by position, so this order must follow the members of SelectBySizeCriteria.
    return {seWidth->value(), cboWidth_Type->currentIndex(), seHeight->value(), cboHeight_Type->currentIndex(),
            cboAndOr->currentIndex()};
}

// Codes are passed on as read, without a range check; setIndex handles unlisted ones when they
// reach the dialog.
SelectBySizeCriteria ReadSelectByCriteria(const std::string& settingsFile)
{
    TBigIniFile ini(settingsFile);
    SelectBySizeCriteria c;
    c.width = ini.ReadInteger("Settings", "SelectBy_Width", 0);
    c.widthType = ini.ReadInteger("Settings", "SelectBy_WidthType", 0);
    c.height = ini.ReadInteger("Settings", "SelectBy_Height", 0);
    c.heightType = ini.ReadInteger("Settings", "SelectBy_HeightType", 0);
    c.andOr = ini.ReadInteger("Settings", "SelectBy_AndOr", 1);
    return c;
}

void WriteSelectByCriteria(const std::string& settingsFile, const SelectBySizeCriteria& c)
{
    // The keys must match those of ReadSelectByCriteria, or a saved value reads back as its
    // default.
    ChangeIniFile(settingsFile, [&c](TBigIniFile& ini) {
        ini.WriteInteger("Settings", "SelectBy_Width", c.width);
        ini.WriteInteger("Settings", "SelectBy_WidthType", c.widthType);
        ini.WriteInteger("Settings", "SelectBy_Height", c.height);
        ini.WriteInteger("Settings", "SelectBy_HeightType", c.heightType);
        ini.WriteInteger("Settings", "SelectBy_AndOr", c.andOr);
    });
}

} // namespace kalmora
