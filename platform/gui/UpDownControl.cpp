/*
 * Pairs two arrow buttons with an integer position and, when one is attached, a line edit that
 * displays it. Arrow and page keys pressed in the edit go through Step, which starts from the
 * number shown there, and SetPosition then clamps the result, writes it back and signals a change.
 * Typing updates the position without touching the text, so the two can differ until the next
 * SetPosition.
 */
#include "platform/gui/UpDownControl.h"

#include "platform/LocaleText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>

UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    for (QToolButton* button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setIconSize(QSize(7, 7));
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    // Arrows alone say nothing to a screen reader.
    up_->setAccessibleName(tr("Up"));
    down_->setAccessibleName(tr("Down"));
    connect(up_, &QToolButton::clicked, this, &UpDownControl::StepUp);
    connect(down_, &QToolButton::clicked, this, &UpDownControl::StepDown);
    setFocusPolicy(Qt::NoFocus);
}

void UpDownControl::SetRange(int minimum, int maximum)
{
    minimum_ = minimum;
    // std::clamp needs ordered bounds, so a reversed range collapses onto its minimum: (10, 5)
    // becomes 10 to 10.
    maximum_ = std::max(minimum, maximum);
    SetPosition(position_);
}

void UpDownControl::SetPosition(int position)
{
    const int clamped = std::clamp(position, minimum_, maximum_);
    const bool changed = clamped != position_;
    position_ = clamped;
    // Written even when the position is unchanged, which replaces leftover text such as an
    // out-of-range number. setText does not emit textEdited, so this never re-enters the typing
    // handler.
    if (associate_ != nullptr) {
        associate_->setText(QString::number(position_));
    }
    if (changed) {
        emit PositionChanged(position_);
    }
}

void UpDownControl::Step(int delta)
{
    double shown = 0.0;
    // Empty or unreadable text gives no starting number, so the step counts from the last
    // position.
    if (associate_ == nullptr || !ParseLocaleNumber(associate_->text().toStdString(), shown) ||
        !std::isfinite(shown)) {
        SetPosition(position_ + delta);
        return;
    }
    // 75.5 steps up to 76 and down to 75; a whole number by the delta.
    const double from = delta > 0 ? std::floor(shown) : std::ceil(shown);
    // Clamped while still a double, because a huge typed number would not fit the int cast: with a
    // range of 0 to 100, 1e12 stepped up gives 100.
    const double to =
        std::clamp(from + delta, static_cast<double>(minimum_), static_cast<double>(maximum_));
    SetPosition(static_cast<int>(to));
}

void UpDownControl::SetAssociate(QLineEdit* edit)
{
    if (associate_ != nullptr) {
        associate_->removeEventFilter(this);
        disconnect(associate_, nullptr, this, nullptr);
    }
    associate_ = edit;
    if (associate_ != nullptr) {
        associate_->installEventFilter(this);
        associate_->setText(QString::number(position_));
        // A whole number typed in the range is the position; the edit keeps
        // what was typed.
        connect(associate_, &QLineEdit::textEdited, this, [this](const QString& text) {
            bool whole = false;
            const int typed = text.toInt(&whole);
            // With a range of 10 to 100, typing 50 passes through 5, which is ignored, before 50
            // is taken.
            if (whole && typed >= minimum_ && typed <= maximum_ && typed != position_) {
                position_ = typed;
                emit PositionChanged(position_);
            }
        });
    }
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
            Step(1);
            return true;
        case Qt::Key_Down:
            Step(-1);
            return true;
        case Qt::Key_PageUp:
            Step(PageStep);
            return true;
        case Qt::Key_PageDown:
            Step(-PageStep);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDownControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An odd height gives the spare pixel to the lower button: 21 splits into 10 and 11.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}
