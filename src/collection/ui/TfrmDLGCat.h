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
    void setCategoryName(const QString& name);
    QString categoryName() const;  // as typed, not trimmed

    QLabel* lblCat;  // "Category Name : "; other callers name what they ask for
    QLineEdit* txtCat;
};

} // namespace kalmora
