#pragma once
// "Category Properties": the category's notes; title, subject and URL shown read-only.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace kalmora {

class TfrmDLGCatProp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGCatProp(QWidget* parent = nullptr);

    // Only the notes are edited; the others are shown as they are.
    struct Values {
        QString title, subject, url, notes;
    };
    void setValues(const Values& values);
    Values values() const;

private:
    QLineEdit* txtTitle;
    QLineEdit* txtSubject;
    QLineEdit* txtURL;
    QPlainTextEdit* memNotes;
};

} // namespace kalmora
