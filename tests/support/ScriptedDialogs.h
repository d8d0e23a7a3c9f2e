#pragma once
// Test double for the Dialogs seam: answers come from a queue in order, and any
// dialog the test did not expect fails the test.

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QString>
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kalmora::test {

class ScriptedDialogs : public Dialogs {
public:
    // Queue the answers, in the order the program will ask.
    void answerQuestion(bool yes) { push("question", yes ? "yes" : "no"); }
    void expectMessage(const QString& textContains = {}) { push("message", textContains); }
    void answerOpenFile(const QString& path) { push("open", path); }
    void answerOpenFiles(const QStringList& paths) { push("opens", paths.join('\n')); }
    void answerSaveFile(const QString& path) { push("save", path); }
    void answerFolder(const QString& path) { push("folder", path); }
    // The handler fills the dialog's fields and returns Accepted or Rejected.
    void answerDialog(std::function<int(QDialog&)> handler);
    // A dialog of class D, which speaks values: the answer sees the values it was opened
    // with and returns those it gives back. Any other dialog fails the test.
    template <class D>
    void answerValues(std::function<typename D::Values(typename D::Values shown)> answer,
                      int result = QDialog::Accepted)
    {
        answerDialog([answer, result](QDialog& d) {
            auto* dialog = dynamic_cast<D*>(&d);
            EXPECT_NE(dialog, nullptr) << "another dialog: " << d.metaObject()->className();
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->setValues(answer(dialog->values()));
            return result;
        });
    }

    bool askQuestion(const QString& text) override;
    void showMessage(const QString& text) override;
    QString getOpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QStringList getOpenFileNames(const QString& caption, const QString& dir, const QString& filter) override;
    QString getSaveFileName(const QString& caption, const QString& dir, const QString& filter,
                            const QString& defaultSuffix) override;
    QString getExistingDirectory(const QString& caption, const QString& dir) override;
    int exec(QDialog& dialog) override;

    // Every text shown so far (questions and messages), in order.
    const QStringList& shown() const { return shown_; }
    // The titles of the dialogs shown so far, in order.
    const QStringList& dialogTitles() const { return titles_; }
    // Filters and captions passed to file pickers, for checks.
    const QStringList& pickerFilters() const { return filters_; }
    const QStringList& pickerCaptions() const { return captions_; }
    bool allAnswered() const { return script_.empty(); }

private:
    struct Step {
        std::string kind;
        QString value;
        std::function<int(QDialog&)> handler;
    };
    void push(const char* kind, const QString& value) { script_.push_back({kind, value, {}}); }
    Step take(const char* kind, const QString& what);

    std::deque<Step> script_;
    QStringList shown_;
    QStringList titles_;
    QStringList filters_;
    QStringList captions_;
};

} // namespace kalmora::test
