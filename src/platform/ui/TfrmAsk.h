#pragma once
// The modal Yes/No "Question" dialog.

#include <QDialog>
#include <string>

class QPushButton;
class QTextEdit;

namespace kalmora {

class TfrmAsk : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAsk(QWidget* parent = nullptr);

    void setQuestion(const QString& text);
    QString question() const;

    QTextEdit* memQuestion() const { return memQuestion_; }
    QPushButton* btnYes() const { return btnYes_; }
    QPushButton* btnNo() const { return btnNo_; }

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
