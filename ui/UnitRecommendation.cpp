#include "ui/UnitRecommendation.h"

#include "platform/TrackerLinks.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/DesignFont.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/ScreenPlacement.h"
#include "ui/RecommendationListMenu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>

TRecommendation* Recommendation = nullptr;

namespace {

// The designed window is 305 x 180 with its frame; a sizeable tool window's
// frame takes 4 pixels at each side and the small title bar 17 more.
constexpr int ClientWidth = 297;
constexpr int ClientHeight = 155;
// Where the designer put the window (its frame's top-left corner); kept when
// the notice fits there on the screen that holds it.
constexpr QPoint DesignedPlace(975, 558);

// A bug id as the scan writes it: plain decimal digits of a 32-bit integer.
bool BugIdOf(const QString& text, int32_t& id)
{
    bool ok = false;
    id = text.toInt(&ok, 10);
    return ok && !text.isEmpty() && text == QString::number(id);
}

// A text shown as it is: Qt would take one that looks like HTML for markup.
QString PlainTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void ShowText(QLineEdit* field, const std::string& text)
{
    field->setText(QString::fromStdString(text));
    // Show the start: a text longer than the field is cut at its right edge;
    // the tooltip shows it whole.
    field->setCursorPosition(0);
    field->setToolTip(PlainTip(field->text()));
}

} // namespace

TRecommendation::TRecommendation(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(tr("Recommendation"));
    setWindowIcon(ProgramIcon());
    setFont(DesignFont());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    resize(ClientWidth, ClientHeight);
    // Sizeable where the window manager floats a tool window anyway; fixed
    // where that alone keeps a tiling compositor from filling the screen.
    if (FloatsOnlyAtFixedSize(QGuiApplication::platformName())) {
        setFixedSize(ClientWidth, ClientHeight);
    }
    move(DesignedPlace);

    Label1 = MakeLabel(tr("Bug"), 8, 8, 19, 13);
    Edit1 = MakeValueField(34, 8, 73, 12);
    Label2 = MakeLabel(tr("is being recommended to you because"), 112, 8, 176, 13);
    Label7 = MakeLabel(tr("it is"), 8, 32, 15, 13);
    Edit4 = MakeValueField(29, 32, 31, 12);
    Label4 = MakeLabel(tr("similar to bug"), 64, 32, 61, 13);
    Edit5 = MakeValueField(130, 32, 81, 12);
    Label6 = MakeLabel(tr("assigned to you."), 216, 32, 77, 13);
    Label5 = MakeLabel(tr("Be in touch with"), 8, 56, 76, 13);
    Edit2 = MakeValueField(88, 56, 91, 12);
    Label3 = MakeLabel(QStringLiteral("("), 182, 56, 3, 13);
    Edit3 = MakeValueField(185, 56, 102, 12);
    Label8 = MakeLabel(QStringLiteral(")"), 286, 56, 3, 13);
    Label9 = MakeLabel(tr("in order to have your bug solved faster!"), 8, 80, 184, 13);

    Image1 = new QLabel(this);
    Image1->setGeometry(216, 72, 73, 73);
    Image1->setScaledContents(true);
    Image1->setPixmap(NoticePicture(Image1->size()));

    BitBtn1 = new QPushButton(tr("&OK"), this);
    BitBtn1->setGeometry(119, 112, 75, 25);
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BitBtn1Click(); }); });

    // What a screen reader says of each field, where a sighted user reads the
    // words around it.
    Edit1->setAccessibleName(tr("Recommended bug"));
    Edit4->setAccessibleName(tr("Similarity"));
    Edit5->setAccessibleName(tr("Your bug"));
    Edit2->setAccessibleName(tr("Be in touch with"));
    Edit3->setAccessibleName(tr("E-mail"));
    Image1->setAccessibleName("Tagwise");
    Describe();

    // The button first, so that it has the focus when a notice opens.
    setTabOrder(BitBtn1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Edit5);
}

QLabel* TRecommendation::MakeLabel(const QString& text, int left, int top, int width, int height)
{
    auto* label = new QLabel(text, this);
    // The designed sizes fit the design font; a wider stand-in font grows the
    // label as the designer's auto-sizing would, instead of cutting the word.
    label->setGeometry(left, top, std::max(width, label->sizeHint().width()), height);
    return label;
}

QLineEdit* TRecommendation::MakeValueField(int left, int top, int width, int height)
{
    auto* field = new QLineEdit(this);
    field->setGeometry(left, top, width, height);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setTextMargins(0, 0, 0, 0);
    field->setContentsMargins(0, 0, 0, 0);
    field->setFont(DesignFont(true));
    QPalette blue = field->palette();
    blue.setColor(QPalette::Base, Qt::white);
    blue.setColor(QPalette::Text, QColor(0, 0, 255));
    field->setPalette(blue);
    field->installEventFilter(this);
    return field;
}

void TRecommendation::SetTrackerAddress(const std::string& address)
{
    QString checked;
    if (!NormalizeTrackerAddress(QString::fromStdString(address), checked)) {
        checked.clear();
    }
    trackerAddress_ = checked;
    ShowLinks();
}

QUrl TRecommendation::LinkOf(const QLineEdit* field) const
{
    if (field == Edit3) {
        return MailtoUrl(field->text().toStdString());
    }
    int32_t id = 0;
    if ((field == Edit1 || field == Edit5) && BugIdOf(field->text(), id)) {
        return BugPageUrl(trackerAddress_, id);
    }
    return {};
}

void TRecommendation::ShowLinks()
{
    for (QLineEdit* field : {Edit1, Edit3, Edit5}) {
        const bool linked = !LinkOf(field).isEmpty();
        QFont font = field->font();
        font.setUnderline(linked);
        field->setFont(font);
        field->setCursor(linked ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
}

bool TRecommendation::eventFilter(QObject* watched, QEvent* event)
{
    // A click that selected nothing follows the link; a drag still selects
    // the text for copying.
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field != nullptr && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !field->hasSelectedText()) {
        const QUrl link = LinkOf(field);
        if (!link.isEmpty()) {
            RunHandler([&] { OpenLink(link); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TRecommendation::SetHandlerName(const std::string& text)
{
    ShowText(Edit2, text);
    Describe();
}

void TRecommendation::SetHandlerEmail(const std::string& text)
{
    ShowText(Edit3, text);
    ShowLinks();
    Describe();
}

void TRecommendation::SetOwnBugId(const std::string& text)
{
    ShowText(Edit5, text);
    ShowLinks();
    Describe();
}

void TRecommendation::SetRecommendedBugId(const std::string& text)
{
    ShowText(Edit1, text);
    ShowLinks();
    Describe();
}

void TRecommendation::SetPercentText(const std::string& text)
{
    ShowText(Edit4, text);
    Describe();
}

void TRecommendation::SetSummary(const std::string& text)
{
    summary_ = QString::fromStdString(text);
    Describe();
}

void TRecommendation::Describe()
{
    // The window's lines as one sentence: a screen reader announces it when
    // the notice opens, with the bug's summary as its description.
    const QString sentence = Label1->text() + ' ' + Edit1->text() + ' ' + Label2->text() + ' ' +
                             Label7->text() + ' ' + Edit4->text() + ' ' + Label4->text() + ' ' +
                             Edit5->text() + ' ' + Label6->text() + ' ' + Label5->text() + ' ' +
                             Edit2->text() + ' ' + Label3->text() + Edit3->text() + Label8->text() +
                             ' ' + Label9->text();
    setAccessibleName(sentence);
    setAccessibleDescription(summary_);
    setToolTip(PlainTip(summary_));
    // On the bug's id, what the bug is about; without a summary, the id whole.
    Edit1->setToolTip(PlainTip(summary_.isEmpty() ? Edit1->text() : summary_));
    Edit1->setAccessibleDescription(summary_);
}

void TRecommendation::BitBtn1Click()
{
    reject();
}

void TRecommendation::keyPressEvent(QKeyEvent* event)
{
    // No button of the notice is a cancel button: Escape leaves it open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRecommendation::showEvent(QShowEvent* event)
{
    // An application-modal window off screen would make the program look
    // hung: on a screen too small for the designed place, moved just enough.
    // Sent before the window is mapped, so it opens where it belongs.
    move(PlaceOnScreen(QRect(DesignedPlace, frameGeometry().size())));
    QDialog::showEvent(event);
    // Every notice opens with OK in the focus, whatever the last one had.
    BitBtn1->setFocus();
}
