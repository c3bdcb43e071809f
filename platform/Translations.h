#pragma once

#include <QLocale>
#include <QTranslator>

// The program's texts in the user's language, and Qt's own (the standard
// buttons), installed for the application while this object lives. English
// needs none: the texts in the code are the English ones.
class ProgramTranslations
{
public:
    ProgramTranslations() = default;
    ~ProgramTranslations();
    ProgramTranslations(const ProgramTranslations&) = delete;
    ProgramTranslations& operator=(const ProgramTranslations&) = delete;

    // Replaces what was installed before by the translations for `locale`;
    // true when the program has texts of its own for it. Call after the
    // QCoreApplication is made.
    bool Install(const QLocale& locale = QLocale::system());
    // Back to the English texts.
    void Remove();

private:
    QTranslator own_;
    QTranslator qt_;
    bool ownInstalled_ = false;
    bool qtInstalled_ = false;
};
