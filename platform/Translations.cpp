#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

// Where the build puts the compiled .ts files of resources/translations.
const char* const ProgramFolder = ":/translations";

} // namespace

ProgramTranslations::~ProgramTranslations()
{
    Remove();
}

bool ProgramTranslations::Install(const QLocale& locale)
{
    Remove();
    // Tried in the order of the locale's languages (pt-BR, then pt, ...).
    if (own_.load(locale, QStringLiteral("tagwise"), QStringLiteral("_"),
                  QString::fromLatin1(ProgramFolder))) {
        ownInstalled_ = QCoreApplication::installTranslator(&own_);
    }
    // Qt's own texts only where the program speaks the language too: a
    // dialog in English with buttons in another language would read worse.
    if (ownInstalled_ && qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qtInstalled_ = QCoreApplication::installTranslator(&qt_);
    }
    return ownInstalled_;
}

void ProgramTranslations::Remove()
{
    if (qtInstalled_) {
        QCoreApplication::removeTranslator(&qt_);
        qtInstalled_ = false;
    }
    if (ownInstalled_) {
        QCoreApplication::removeTranslator(&own_);
        ownInstalled_ = false;
    }
}
