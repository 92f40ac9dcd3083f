/*
 * Lets Qt events run between checks of the condition, which comes before the time limit and so is
 * checked at least once.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "support/TestFiles.h"

bool RunUntil(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
