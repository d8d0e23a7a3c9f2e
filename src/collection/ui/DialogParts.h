#pragma once
// Pieces the collection dialogs build their forms from.

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace kalmora {

// A bold caption set right, beside the field it names.
inline QLabel* boldLabel(const QString& text, QWidget* parent, bool framed = false)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    if (framed)
        label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A field found by its control name (tests and the dialog's own code use it).
inline QLineEdit* namedEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

inline QLineEdit* readOnlyEdit(const char* name, const char* hint, QWidget* parent)
{
    QLineEdit* edit = namedEdit(name, parent);
    edit->setToolTip(QString::fromLatin1(hint));
    edit->setReadOnly(true);
    return edit;
}

} // namespace kalmora
