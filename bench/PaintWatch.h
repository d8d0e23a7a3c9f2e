#pragma once
// Notes the first paint anywhere in the program: when a window is first on screen.

#include <QEvent>
#include <QObject>

class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};
