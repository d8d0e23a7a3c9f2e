#pragma once
// "Collection Properties": the header of the open collection.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace kalmora {

class TfrmDLGCollectionProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGCollectionProperties(QWidget* parent = nullptr);

    QLineEdit* txtProp_Title;
    QLineEdit* txtProp_Author;
    QLineEdit* txtProp_Subject;
    // Dates are kept as the texts they were written as (the user's locale at the time), so
    // the boxes show and return text rather than parsing it back into a date.
    QLineEdit* deProp_CreatedDate;
    QLineEdit* deProp_ModifiedDate;
    QPlainTextEdit* memProp_Notes;
};

} // namespace kalmora
