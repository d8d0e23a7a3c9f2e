/*
 * Answers each dialog request with the next queued step and records what was asked. The overrides
 * note their text, title or caption first and then call take, so the records also hold requests
 * that no step was queued for. Failures are added without stopping the test, so every path still
 * returns a usable answer.
 */
#include "ScriptedDialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace kalmora::test {

void ScriptedDialogs::answerDialog(std::function<int(QDialog&)> handler)
{
    script_.push_back({"dialog", {}, std::move(handler)});
}

// An empty queue yields an empty step, which the callers turn into no, an empty path or Rejected.
// A step of the wrong kind is still used up and returned, so its value reaches the caller.
ScriptedDialogs::Step ScriptedDialogs::take(const char* kind, const QString& what)
{
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << kind << ": " << what.toStdString();
        return {kind, {}, {}};
    }
    Step step = std::move(script_.front());
    script_.pop_front();
    if (step.kind != kind)
        ADD_FAILURE() << "expected " << step.kind << " but the program asked " << kind << ": " << what.toStdString();
    return step;
}

bool ScriptedDialogs::askQuestion(const QString& text)
{
    shown_ << text;
    return take("question", text).value == "yes";
}

void ScriptedDialogs::showMessage(const QString& text)
{
    shown_ << text;
    Step step = take("message", text);
    // An empty expected text accepts any message.
    if (!step.value.isEmpty() && !text.contains(step.value))
        ADD_FAILURE() << "message \"" << text.toStdString() << "\" lacks \"" << step.value.toStdString() << "\"";
}

QString ScriptedDialogs::getOpenFileName(const QString& caption, const QString&, const QString& filter)
{
    filters_ << filter;
    captions_ << caption;
    return take("open", caption).value;
}

QStringList ScriptedDialogs::getOpenFileNames(const QString& caption, const QString&, const QString& filter)
{
    filters_ << filter;
    captions_ << caption;
    const QString v = take("opens", caption).value;
    // Splitting an empty string would give one empty path, so no answer becomes an empty list.
    return v.isEmpty() ? QStringList{} : v.split('\n');
}

QString ScriptedDialogs::getSaveFileName(const QString& caption, const QString&, const QString& filter,
                                         const QString&)
{
    filters_ << filter;
    captions_ << caption;
    return take("save", caption).value;
}

QString ScriptedDialogs::getExistingDirectory(const QString& caption, const QString&)
{
    return take("folder", caption).value;
}

int ScriptedDialogs::exec(QDialog& dialog)
{
    titles_ << dialog.windowTitle();
    Step step = take("dialog", dialog.windowTitle());
    // The handler is empty when no dialog step was at the front of the queue.
    return step.handler ? step.handler(dialog) : QDialog::Rejected;
}

} // namespace kalmora::test
