// The translation files as a translator leaves them: every text finished, and
// each translation keeps what the program fills in or acts on (%1, %n, the
// one & that marks a shortcut key).

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#ifndef TAGWISE_TRANSLATIONS_DIR
#error "TAGWISE_TRANSLATIONS_DIR is set by the build"
#endif

namespace {

// One message element, flattened: a plain message has a single form, a numerus message one for
// each child of its translation.
struct Message
{
    QString context;
    QString source;
    QString type; // of the translation: empty once finished
    bool numerus = false;
    std::vector<QString> forms; // one, or one per plural form
};

// Reads the file in one forward pass, carrying the latest context name and the message being
// built. A file that cannot be opened fails the running test and gives an empty list.
std::vector<Message> ReadMessages(const QString& path)
{
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            // Messages that follow copy this name until the next one replaces it.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starting afresh drops the source, type and forms of the message before. numerus is
            // settled here because it decides how the translation is read.
            message =
                Message{context,
                        {},
                        {},
                        xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes"),
                        {}};
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // A missing attribute gives an empty text, which counts as finished.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            if (message.numerus) {
                // readElementText consumes a child up to its end tag, so the loop moves from
                // sibling to sibling and stops at the end of the translation itself.
                while (xml.readNextStartElement()) {
                    message.forms.push_back(xml.readElementText());
                }
            } else {
                message.forms.push_back(xml.readElementText());
            }
            // The message is stored at its translation, so its source has to come earlier in the
            // file.
            messages.push_back(message);
        }
    }
    // Malformed XML ends the loop like a normal end of file, so only this check tells the two
    // apart.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

// A multiset lets a translation reorder markers but not drop or repeat one: "%1 of %2, %1" gives
// {%1, %1, %2}.
std::multiset<QString> Placeholders(const QString& text)
{
    // The digits are taken greedily, so "%12" is one marker and not "%1" before a 2.
    static const QRegularExpression marker(QStringLiteral("%(\\d+|n)"));
    std::multiset<QString> found;
    for (auto match = marker.globalMatch(text); match.hasNext();) {
        found.insert(match.next().captured());
    }
    return found;
}

// Single & marks the shortcut key; && is a plain &.
int ShortcutMarks(QString text)
{
    // Pairs go first, so that only single marks are counted: "&Save && quit" has three ampersands
    // and gives 1.
    text.replace(QStringLiteral("&&"), QString());
    return static_cast<int>(text.count('&'));
}

// Gives bare file names in name order, without the folder; the list is empty when nothing matches.
QStringList TranslationFiles()
{
    return QDir(QStringLiteral(TAGWISE_TRANSLATIONS_DIR))
        .entryList({QStringLiteral("tagwise_*.ts")}, QDir::Files, QDir::Name);
}

// Also backs up the next test, whose loop would pass without a check if no file were found.
TEST(TranslationFiles, GermanAndBrazilianPortugueseAreThere)
{
    const QStringList files = TranslationFiles();
    EXPECT_TRUE(files.contains("tagwise_de.ts")) << files.join(' ').toStdString();
    EXPECT_TRUE(files.contains("tagwise_pt_BR.ts")) << files.join(' ').toStdString();
}

TEST(TranslationFiles, EveryTextIsTranslatedAndKeepsWhatTheProgramFillsIn)
{
    for (const QString& name : TranslationFiles()) {
        const std::vector<Message> messages =
            ReadMessages(QStringLiteral(TAGWISE_TRANSLATIONS_DIR) + '/' + name);
        // A file that yields no message would otherwise skip the loop below and pass.
        EXPECT_FALSE(messages.empty()) << name.toStdString();
        for (const Message& message : messages) {
            const std::string where = name.toStdString() + ", " + message.context.toStdString() +
                                      ": \"" + message.source.toStdString() + "\"";
            EXPECT_TRUE(message.type.isEmpty()) << where << " is " << message.type.toStdString();
            ASSERT_FALSE(message.forms.empty()) << where;
            for (const QString& form : message.forms) {
                EXPECT_FALSE(form.trimmed().isEmpty()) << where;
                if (message.numerus) {
                    // A plural form may spell out "one" instead of %n.
                    auto wanted = Placeholders(message.source);
                    auto given = Placeholders(form);
                    // Erasing by value removes every copy of %n. "%n files in %1" against "One
                    // file in %1" leaves {%1} on both sides, while a lost %1 still fails.
                    wanted.erase(QStringLiteral("%n"));
                    given.erase(QStringLiteral("%n"));
                    EXPECT_EQ(wanted, given) << where << " -> \"" << form.toStdString() << "\"";
                } else {
                    EXPECT_EQ(Placeholders(message.source), Placeholders(form))
                        << where << " -> \"" << form.toStdString() << "\"";
                }
                EXPECT_EQ(ShortcutMarks(message.source), ShortcutMarks(form))
                    << where << " -> \"" << form.toStdString() << "\"";
                // The group titles are framed by a space on each side.
                if (message.source.startsWith(' ') && message.source.endsWith(' ')) {
                    EXPECT_TRUE(form.startsWith(' ') && form.endsWith(' '))
                        << where << " -> \"" << form.toStdString() << "\"";
                }
            }
        }
    }
}

} // namespace
