#pragma once

#include <QDialog>
#include <QUrl>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// The notice that tells the user about one new recommendation: which bug
// resembles theirs, how closely, and whom to contact. Created hidden once and
// refilled for every notice; always shown modally.
class TRecommendation : public QDialog
{
    Q_OBJECT

public:
    explicit TRecommendation(QWidget* parent = nullptr);

    // Each puts its text, unchanged, into one field.
    void SetHandlerName(const std::string& text);
    void SetHandlerEmail(const std::string& text);
    void SetOwnBugId(const std::string& text);
    void SetRecommendedBugId(const std::string& text);
    void SetPercentText(const std::string& text);
    // The figure shown, and the exact one for the field's tooltip.
    void SetPercentText(const std::string& shown, const std::string& exact);
    // The recommended bug is the user's too: the third line says so instead
    // of naming whom to be in touch with.
    void SetAlsoYours(bool alsoYours);
    // `count` more pairs of a tick, told by this one notice, whose OK then
    // ends the run with Accepted (the close box still with Rejected); 0 is
    // the notice of one pair again.
    void SetFolded(int count);
    int Folded() const { return folded_; }
    // What the recommended bug is about, in its own words: shown as the
    // window's tooltip and the bug id's, and read out by screen readers; the
    // fixed lines stay as they are. Empty shows nothing extra.
    void SetSummary(const std::string& text);

    // The tracker's web address (checked form, or empty): with one, the two
    // bug ids are links to their pages; the e-mail is a link to the mail
    // program either way. Applies to the texts set from then on.
    void SetTrackerAddress(const std::string& address);
    // The link behind a field, empty when it is plain text.
    QUrl LinkOf(const QLineEdit* field) const;

    // Closes the notice; the modal run ends with Rejected, as with the close
    // box (with Accepted for a fold, which opens the list).
    void BitBtn1Click();

    QLabel* Label1;
    QLineEdit* Edit1; // the recommended bug's id
    QLabel* Label2;
    QLabel* Label7;
    QLineEdit* Edit4; // the similarity as a percentage
    QLabel* Label4;
    QLineEdit* Edit5; // the user's own bug id
    QLabel* Label6;
    QLabel* Label5;
    QLineEdit* Edit2; // the handler's user name
    QLabel* Label3;
    QLineEdit* Edit3; // the handler's e-mail address
    QLabel* Label8;
    QLabel* Label9;
    // The fold's two lines, in place of the sentence.
    QLabel* FoldLabel1;
    QLabel* FoldLabel2;
    QLabel* Image1;
    QPushButton* BitBtn1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* MakeLabel(const QString& text, int left, int top, int width, int height);
    QLineEdit* MakeValueField(int left, int top, int width, int height);
    void ShowLinks();
    // Puts the sentence's parts one after the other, each as wide as its
    // text, a line wrapping where the window ends.
    void Arrange();
    // The sentence the window reads as, with its values, for screen readers.
    void Describe();

    QString trackerAddress_;
    QString summary_;
    bool alsoYours_ = false;
    int folded_ = 0;
    bool fixedSize_ = false;
};

// The one notice window of the program; made at start-up.
extern TRecommendation* Recommendation;
