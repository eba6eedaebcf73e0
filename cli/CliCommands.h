#pragma once
// Command table of quillory-cli. Each cmd_*.cpp file registers its commands at static
// initialisation time:
//   QUILLORY_CLI_COMMAND(rtfText, "rtf-text", "FILE", "print the plain text of an RTF file")
//   { ... return exit code; }   // args holds the arguments after the command name
#include <QStringList>
#include <functional>
#include <map>

namespace cli {

struct Command {
    QString usage;
    QString help;
    std::function<int(const QStringList &args)> run;
};

inline std::map<QString, Command> &commands()
{
    static std::map<QString, Command> table;
    return table;
}

struct Registrar {
    Registrar(const char *name, const char *usage, const char *help,
              std::function<int(const QStringList &)> fn)
    {
        commands()[QString::fromLatin1(name)] =
            Command{QString::fromLatin1(usage), QString::fromLatin1(help), std::move(fn)};
    }
};

// Writes UTF-8 text to stdout / stderr.
void out(const QString &text);
void err(const QString &text);

} // namespace cli

#define QUILLORY_CLI_COMMAND(id, name, usage, help)                                      \
    static int cliCommand_##id(const QStringList &args);                                 \
    static const cli::Registrar cliRegistrar_##id(name, usage, help, &cliCommand_##id); \
    static int cliCommand_##id(const QStringList &args)
