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

    // Dates are kept as the texts they were written as (the user's locale at the time), so
    // they are shown and given back as text rather than parsed into dates.
    struct Values {
        QString title, author, subject, createdDate, modifiedDate, notes;
    };
    void setValues(const Values& values);
    Values values() const;

private:
    QLineEdit* txtProp_Title;
    QLineEdit* txtProp_Author;
    QLineEdit* txtProp_Subject;
    QLineEdit* deProp_CreatedDate;
    QLineEdit* deProp_ModifiedDate;
    QPlainTextEdit* memProp_Notes;
};

} // namespace kalmora
