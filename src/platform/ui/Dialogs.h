#pragma once
// Everything modal goes through this seam, so GUI tests can answer it in order.

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace kalmora {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Yes/No question (the "Question" dialog); true only for Yes.
    virtual bool askQuestion(const QString& text) = 0;
    // Plain message box with an OK button.
    virtual void showMessage(const QString& text) = 0;
    // Empty result means cancelled. filter uses Qt's "Name (*.ext)" form.
    virtual QString getOpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QStringList getOpenFileNames(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString getSaveFileName(const QString& caption, const QString& dir, const QString& filter,
                                    const QString& defaultSuffix) = 0;
    virtual QString getExistingDirectory(const QString& caption, const QString& dir) = 0;
    // Runs a dialog of our own modally and returns QDialog::Accepted or Rejected.
    virtual int exec(QDialog& dialog) = 0;
};

// The text of a question asked before a change that cannot be undone: the question, and
// below it what a Yes will do.
inline QString Confirmation(const QString& question, const QString& consequence)
{
    return question + QStringLiteral("\n\n") + consequence;
}

// The program's implementation: real Qt dialogs parented to the given window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    bool askQuestion(const QString& text) override;
    void showMessage(const QString& text) override;
    QString getOpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QStringList getOpenFileNames(const QString& caption, const QString& dir, const QString& filter) override;
    QString getSaveFileName(const QString& caption, const QString& dir, const QString& filter,
                            const QString& defaultSuffix) override;
    QString getExistingDirectory(const QString& caption, const QString& dir) override;
    int exec(QDialog& dialog) override;

private:
    QWidget* parent_;
};

} // namespace kalmora
