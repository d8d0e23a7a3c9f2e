#pragma once
// The "Select by Size" dialog: a width test, a height test and how they combine.

#include "tools/SelectBySize.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace kalmora {

class TfrmDLGSelectBy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGSelectBy(QWidget* parent = nullptr);

    using Values = SelectBySizeCriteria;
    void setValues(const Values& criteria);
    Values values() const;

private:
    QComboBox* cboWidth_Type;
    QSpinBox* seWidth;
    QComboBox* cboAndOr;
    QComboBox* cboHeight_Type;
    QSpinBox* seHeight;
};

// The five SelectBy_* keys of section Settings in the settings file; absent keys give
// the defaults (0, Equal To, 0, Equal To, Or).
SelectBySizeCriteria ReadSelectByCriteria(const std::string& settingsFile);
void WriteSelectByCriteria(const std::string& settingsFile, const SelectBySizeCriteria& criteria);

} // namespace kalmora
