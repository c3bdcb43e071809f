#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdio>

#ifndef TAGWISE_VERSION
#error "TAGWISE_VERSION is set by the build"
#endif

namespace {

// Kept in step with the manual page, resources/tagwise.1.scd.
constexpr const char* HelpText =
    "Usage: tagwise [--help | --version]\n"
    "\n"
    "Tagwise lives in the system tray. Once a minute it compares the tags of\n"
    "your open Mantis bugs with those of every tagged bug in the tracker's\n"
    "database, and when two bugs look alike it tells you which other bug\n"
    "resembles yours and whom to contact about it.\n"
    "\n"
    "It keeps its files (mr.cfg, bugs_recomm.bug, tagwise.ini) in the folder\n"
    "it is started from. A second start in the same folder shows the list of\n"
    "the program already running there.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style NAME, are accepted too.\n";

// The version macro must expand to a string literal, as it is joined to its neighbours at compile
// time.
constexpr const char* VersionText = "tagwise " TAGWISE_VERSION "\n"
                                    "Copyright (c) 2026 The Tagwise developers\n"
                                    "Released under the MIT License.\n";

// The options QGuiApplication, QApplication and the X11 platform take from
// the command line, with and without a value.
const char* const QtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "display",
    "name",
    "style",
    "stylesheet",
    "qmljsdebugger",
};
// A name in the wrong table changes the parse: a flag listed with the valued options would swallow
// the word after it, or fail as the last word.
const char* const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// A help or version text that could not be written (a closed or full
// output) is a failure, not a silent success.
int Answer(const char* text)
{
    std::fputs(text, stdout);
    // Output to a pipe or file is buffered, so fputs can succeed and the write fail only at the
    // flush.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char* argv[])
{
    if (argc <= 1) {
        return std::nullopt;
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : QtOptionsWithValue) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), "value"));
    }
    for (const char* name : QtFlags) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }
    const auto refuse = [](const QString& why) {
        std::fprintf(stderr, "tagwise: %s\nTry 'tagwise --help' for more information.\n",
                     qPrintable(why));
        return 2;
    };
    if (!parser.parse(arguments)) {
        return refuse(parser.errorText());
    }
    // A file or a word given by mistake would otherwise start the program as
    // if nothing had been said.
    if (const QStringList words = parser.positionalArguments(); !words.isEmpty()) {
        return refuse(QStringLiteral("Unexpected argument '%1'.").arg(words.first()));
    }
    if (parser.isSet(help)) {
        return Answer(HelpText);
    }
    if (parser.isSet(version)) {
        return Answer(VersionText);
    }
    return std::nullopt;
}
