#pragma once
// The full-screen viewer: the picture at its real size, scrolled when larger than
// the screen. Escape, a double click on the picture or Close end it.

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kalmora {

class TfrmViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmViewer(QWidget* parent = nullptr);

    bool loadPicture(const QString& path, QString* error = nullptr);

    QLabel* imgViewer() const { return imgViewer_; }
    QPushButton* btnClose() const { return btnClose_; }

public slots:
    void imgViewerClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QScrollArea* scroll_;
    QLabel* imgViewer_;
    QPushButton* btnClose_;
};

} // namespace kalmora
