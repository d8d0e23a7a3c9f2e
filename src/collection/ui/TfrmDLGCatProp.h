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

    QLineEdit* txtTitle;
    QLineEdit* txtSubject;
    QLineEdit* txtURL;
    QPlainTextEdit* memNotes;
};

} // namespace kalmora
