#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Runs work handed over from any thread on the thread this object lives on.
// The work goes through a lock of our own, and Qt's queued call only says
// that some is waiting: Qt is not built with the thread sanitizer, so a
// function carried by its queue alone reads as a race, while this order is
// one the sanitizer sees. Work still waiting is dropped with the object.
class ThreadMailbox : public QObject
{
    Q_OBJECT

public:
    explicit ThreadMailbox(QObject* parent = nullptr);

    // Safe from any thread.
    void Post(std::function<void()> work);

private slots:
    void Drain();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
};
