#pragma once
// The modal Yes/No "Question" dialog: it is given the question, and its answer is the
// result of exec (Accepted only for Yes).

#include <QDialog>
#include <string>

class QPushButton;
class QTextEdit;

namespace kalmora {

class TfrmAsk : public QDialog {
    Q_OBJECT
public:
    struct Values {
        QString question = QStringLiteral("Question Here?");
    };

    explicit TfrmAsk(QWidget* parent = nullptr);

    void setValues(const Values& values);
    Values values() const;

    // Shows the question modally over parent (the active window when null); true only for Yes.
    static bool ask(const QString& text, QWidget* parent = nullptr);

private:
    QTextEdit* memQuestion_;
    QPushButton* btnYes_;
    QPushButton* btnNo_;
};

// The modal "Question" dialog; true only for Yes.
bool AskQuestion(const std::string& text, QWidget* parent = nullptr);

} // namespace kalmora
