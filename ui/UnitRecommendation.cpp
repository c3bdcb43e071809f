#include "ui/UnitRecommendation.h"

#include "platform/TrackerLinks.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/DesignFont.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/ScreenPlacement.h"
#include "ui/RecommendationListMenu.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <vector>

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
    fixedSize_ = FloatsOnlyAtFixedSize(QGuiApplication::platformName());
    if (fixedSize_) {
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
    FoldLabel1 = MakeLabel({}, 8, 8, 200, 13);
    FoldLabel1->setFont(DesignFont(true));
    FoldLabel2 =
        MakeLabel(QCoreApplication::translate("RecommendationNotifier",
                                              "Open the list of recommendations to see them all."),
                  8, 32, 200, 40);
    FoldLabel2->setWordWrap(true);
    FoldLabel1->hide();
    FoldLabel2->hide();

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
    Arrange();
}

void TRecommendation::Arrange()
{
    // Lines of the sentence, left to right. A part that begins with a mark
    // ("," or ")") follows the one before without a space, and "(" holds on
    // to what follows; so held together, they wrap as one.
    const std::vector<std::vector<QWidget*>> lines = {
        {Label1, Edit1, Label2},
        {Label7, Edit4, Label4, Edit5, Label6},
        {Label5, Edit2, Label3, Edit3, Label8},
        {Label9},
    };
    constexpr int Left = 8;
    constexpr int LineStep = 24;
    const int space = fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const auto textOf = [](QWidget* part) {
        if (auto* label = qobject_cast<QLabel*>(part)) {
            return label->text();
        }
        return static_cast<QLineEdit*>(part)->text();
    };
    const auto widthOf = [&](QWidget* part) {
        if (auto* label = qobject_cast<QLabel*>(part)) {
            return label->sizeHint().width();
        }
        // A field's text and the margins a line edit keeps at its sides.
        auto* field = static_cast<QLineEdit*>(part);
        return std::max(field->fontMetrics().horizontalAdvance(field->text()) + 6, 4);
    };
    const auto attaches = [&](QWidget* before, QWidget* part) {
        const QString text = textOf(part);
        const QString previous = before != nullptr ? textOf(before) : QString();
        return (!text.isEmpty() && QStringLiteral(",.;:!?)").contains(text.front())) ||
               (!previous.isEmpty() && previous.back() == QLatin1Char('('));
    };
    int top = 8;
    for (const std::vector<QWidget*>& line : lines) {
        // Parts held together, each group wrapped as one.
        std::vector<std::vector<QWidget*>> groups;
        QWidget* before = nullptr;
        for (QWidget* part : line) {
            if (part->isHidden() && part->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                continue;
            }
            if (groups.empty() || !attaches(before, part)) {
                groups.emplace_back();
            }
            groups.back().push_back(part);
            before = part;
        }
        int x = Left;
        for (const std::vector<QWidget*>& group : groups) {
            // Beside the picture, a line ends before it.
            const int right = top + 13 > Image1->y() ? Image1->x() - 4 : ClientWidth - 4;
            int width = 0;
            for (QWidget* part : group) {
                width += widthOf(part);
            }
            const int gap = x == Left ? 0 : space;
            if (x > Left && x + gap + width > right) {
                top += LineStep;
                x = Left;
            } else {
                x += gap;
            }
            for (QWidget* part : group) {
                int partWidth = widthOf(part);
                // Wider than a whole line: a field is cut at the edge, and its
                // tooltip shows it whole.
                const int room = right - x - (width - partWidth);
                if (qobject_cast<QLineEdit*>(part) != nullptr && partWidth > room) {
                    partWidth = std::max(room, 4);
                }
                part->setGeometry(x, top, partWidth, part->height());
                x += partWidth;
                width -= widthOf(part);
            }
        }
        top += LineStep;
    }
    // More lines than designed: the picture and the button move down with them.
    const int extra = std::max(0, top - (80 + LineStep));
    Image1->move(216, 72 + extra);
    BitBtn1->move(119, 112 + extra);
    if (fixedSize_) {
        setFixedSize(ClientWidth, ClientHeight + extra);
    } else if (height() < ClientHeight + extra) {
        resize(width(), ClientHeight + extra);
    }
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
    SetPercentText(text, text);
}

void TRecommendation::SetPercentText(const std::string& shown, const std::string& exact)
{
    ShowText(Edit4, shown);
    Edit4->setToolTip(PlainTip(QString::fromStdString(exact)));
    Describe();
}

void TRecommendation::SetAlsoYours(bool alsoYours)
{
    alsoYours_ = alsoYours;
    Label5->setText(alsoYours ? tr("It is also assigned to you.") : tr("Be in touch with"));
    Label5->resize(Label5->sizeHint().width(), Label5->height());
    for (QWidget* part :
         {static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Edit3),
          static_cast<QWidget*>(Label8), static_cast<QWidget*>(Label9)}) {
        part->setVisible(!alsoYours && folded_ == 0);
    }
    Describe();
}

void TRecommendation::SetFolded(int count)
{
    folded_ = std::max(count, 0);
    const bool fold = folded_ > 0;
    FoldLabel1->setText(fold ? QCoreApplication::translate("RecommendationNotifier",
                                                           "%n more similar bugs", nullptr, folded_)
                             : QString());
    FoldLabel1->resize(std::max(FoldLabel1->sizeHint().width(), 200), FoldLabel1->height());
    FoldLabel1->setVisible(fold);
    FoldLabel2->setVisible(fold);
    for (QWidget* part :
         {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1),
          static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label7),
          static_cast<QWidget*>(Edit4), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Edit5),
          static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label5)}) {
        part->setVisible(!fold);
    }
    SetAlsoYours(alsoYours_);
}

void TRecommendation::SetSummary(const std::string& text)
{
    summary_ = QString::fromStdString(text);
    Describe();
}

void TRecommendation::Describe()
{
    Arrange();
    if (folded_ > 0) {
        setAccessibleName(FoldLabel1->text() + ' ' + FoldLabel2->text());
        setAccessibleDescription({});
        setToolTip({});
        return;
    }
    if (alsoYours_) {
        setAccessibleName(Label1->text() + ' ' + Edit1->text() + ' ' + Label2->text() + ' ' +
                          Label7->text() + ' ' + Edit4->text() + ' ' + Label4->text() + ' ' +
                          Edit5->text() + ' ' + Label6->text() + ' ' + Label5->text());
        setAccessibleDescription(summary_);
        setToolTip(PlainTip(summary_));
        Edit1->setToolTip(PlainTip(summary_.isEmpty() ? Edit1->text() : summary_));
        Edit1->setAccessibleDescription(summary_);
        return;
    }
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
    if (folded_ > 0) {
        accept();
        return;
    }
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
