#pragma once
// Helpers of the window tests: acting on a modal window while it runs, typing any text.
#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace apptest {

// Calls act once on the first modal window of type W that appears (polls the event loop); the
// window is closed afterwards if act left it open (a failed check must not leave it running).
template <class W>
void whenModal(std::function<void(W*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QPointer<W> guard(w);
            act(w);
            if (guard && guard->isVisible()) guard->close();
        }
    });
    timer->start();
}

// Types text as key events carrying the characters (QTest::keyClicks refuses non-ASCII text).
inline void typeText(QWidget* target, const QString& text) {
    for (const QChar ch : text) {
        const int key = ch.isLetter() ? ch.toUpper().unicode() : ch.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

}  // namespace apptest
