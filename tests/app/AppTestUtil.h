#pragma once
// Helpers of the window tests: acting on a modal window while it runs, typing any text.
#include <functional>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace apptest {

// How long a helper waits for the window or box it is to act on.
constexpr int kEsperaModalMs = 30000;

// Calls passo every 5 ms from the event loop until it returns true. Gives up, failing the test,
// when that takes longer than limiteMs or when the test function that started it has ended
// (so it never acts on a window of a later test function).
inline void sondar(std::function<bool()> passo, const char* oQue, int limiteMs = kEsperaModalMs) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    const QByteArray funcao = QTest::currentTestFunction();
    QElapsedTimer relogio;
    relogio.start();
    QObject::connect(timer, &QTimer::timeout, [timer, passo, funcao, relogio, limiteMs, oQue] {
        const bool terminou = funcao != QByteArray(QTest::currentTestFunction());
        if (terminou || relogio.hasExpired(limiteMs)) {
            timer->stop();
            timer->deleteLater();
            const QByteArray msg = QByteArray(oQue) + (terminou ? " never appeared during the test function " + funcao
                                                                : " never appeared within the wait");
            QTest::qFail(msg.constData(), __FILE__, __LINE__);
            return;
        }
        timer->stop();   // not called again while passo runs (it may open nested event loops)
        if (passo()) timer->deleteLater();
        else timer->start();
    });
    timer->start();
}

// Calls act once on the first modal window of type W that appears (polls the event loop); the
// window is closed afterwards if act left it open (a failed check must not leave it running).
// Fails the test when the window does not appear within the wait.
template <class W>
void whenModal(std::function<void(W*)> act, int limiteMs = kEsperaModalMs) {
    sondar(
        [act] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) return false;
            QPointer<W> guard(w);
            act(w);
            if (guard && guard->isVisible()) guard->close();
            return true;
        },
        W::staticMetaObject.className(), limiteMs);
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
