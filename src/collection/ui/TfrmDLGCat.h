#pragma once
// "Category Editor": the name of a new or renamed category.

#include <QDialog>

class QLabel;
class QLineEdit;

namespace kalmora {

class TfrmDLGCat : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGCat(QWidget* parent = nullptr);
    struct Values {
        QString label = QStringLiteral("Category Name : ");  // other callers name what they ask for
        QString name;                                         // as typed, not trimmed
    };
    void setValues(const Values& values);
    Values values() const;

private:
    QLabel* lblCat;
    QLineEdit* txtCat;
};

} // namespace kalmora
