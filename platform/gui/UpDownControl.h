#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of small arrow buttons that step a whole-number position between a
// minimum and a maximum, without wrapping. An associated line edit shows the
// position; the Up and Down arrow keys in it step the position too, and Page
// Up and Page Down by PageStep. A number typed into the edit is where the
// next step starts from (a fraction steps to the whole number next to it).
class UpDownControl : public QWidget
{
    Q_OBJECT

public:
    explicit UpDownControl(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

    int Position() const { return position_; }
    // Clamped to the range; the associated edit then shows the position.
    void SetPosition(int position);
    void StepUp() { Step(1); }
    void StepDown() { Step(-1); }
    static constexpr int PageStep = 10;
    // Moves by `delta` from what the edit shows (or the position, when the
    // edit holds no number).
    void Step(int delta);

    void SetAssociate(QLineEdit* edit);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void PositionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* associate_ = nullptr;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};
