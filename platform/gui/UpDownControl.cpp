/*
 * Brings button clicks and the edit's arrow keys together in SetPosition, where the position is
 * stored, written to the edit and announced. The number goes one way: nothing here parses the
 * edit's text back into the position.
 */
#include "platform/gui/UpDownControl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    for (QToolButton* button : {up_, down_}) {
        // Keyboard focus stays in the edit while a button is clicked, so typing and the arrow keys
        // go on working there.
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
    // std::clamp is undefined when its low bound exceeds the high one, so a reversed range shrinks
    // to its minimum: (5, 2) becomes 5 to 5.
    maximum_ = std::max(minimum, maximum);
    // Pulls the position into the new range: 80 becomes 50 under 0 to 50, and PositionChanged
    // follows.
    SetPosition(position_);
}

void UpDownControl::SetPosition(int position)
{
    const int clamped = std::clamp(position, minimum_, maximum_);
    const bool changed = clamped != position_;
    position_ = clamped;
    if (associate_ != nullptr) {
        associate_->setText(QString::number(position_));
    }
    // Emitted after the edit is updated, so a slot finds both in step. At 100 in 0 to 100, StepUp
    // asks for 101, gets 100 and stays silent.
    if (changed) {
        emit PositionChanged(position_);
    }
}

void UpDownControl::SetAssociate(QLineEdit* edit)
{
    if (associate_ != nullptr) {
        associate_->removeEventFilter(this);
    }
    associate_ = edit;
    if (associate_ != nullptr) {
        associate_->installEventFilter(this);
        associate_->setText(QString::number(position_));
    }
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            key == Qt::Key_Up ? StepUp() : StepDown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDownControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The lower button takes the odd pixel: height 21 gives 10 and 11.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}
