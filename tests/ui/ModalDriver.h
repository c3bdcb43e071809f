#pragma once

// Drives nested modal runs (QDialog::exec, QMessageBox) in widget tests.
//
//   StrayModalGuard guard;                       // closes any modal left open
//   WhenModal([](QWidget* w) { ... });           // runs once a modal shows
//   dialog.exec();
//   EXPECT_FALSE(guard.Fired());
//
// Both poll on timers of the running event loop, so they act inside exec().

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs `step` with the active modal widget once one is shown that `accept`
// takes (any, when `accept` is empty). Polls every 10 ms and gives up after
// `timeoutMs`; the stray-modal guard then ends the run.
inline void WhenModal(std::function<void(QWidget*)> step, std::function<bool(QWidget*)> accept = {},
                      int timeoutMs = 5000)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, clock, step = std::move(step), accept = std::move(accept), timeoutMs] {
                         QWidget* modal = QApplication::activeModalWidget();
                         const bool ready =
                             modal != nullptr && modal->isVisible() && (!accept || accept(modal));
                         if (ready || clock->elapsed() > timeoutMs) {
                             timer->stop();
                             timer->deleteLater();
                             if (ready) {
                                 step(modal);
                             }
                         }
                     });
    timer->start();
}

// The same, for the first modal widget of class W.
template <class W> void WhenModalOf(std::function<void(W*)> step, int timeoutMs = 5000)
{
    WhenModal([step = std::move(step)](QWidget* w) { step(qobject_cast<W*>(w)); },
              [](QWidget* w) { return qobject_cast<W*>(w) != nullptr; }, timeoutMs);
}

// While alive, closes every modal widget that is still shown `timeoutMs` after
// the guard was made (and again at each later check), so a failing test ends
// instead of hanging in exec().
class StrayModalGuard
{
public:
    explicit StrayModalGuard(int timeoutMs = 10000)
    {
        timer_.setInterval(50);
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this, timeoutMs] {
            if (clock_.elapsed() < timeoutMs) {
                return;
            }
            while (QWidget* modal = QApplication::activeModalWidget()) {
                fired_ = true;
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->done(QDialog::Rejected);
                } else {
                    modal->hide();
                }
                if (QApplication::activeModalWidget() == modal) {
                    break; // refuses to go; try again at the next check
                }
            }
        });
        timer_.start();
    }
    StrayModalGuard(const StrayModalGuard&) = delete;
    StrayModalGuard& operator=(const StrayModalGuard&) = delete;

    // True when the guard had to close something: the test's own steps did not.
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    bool fired_ = false;
};
