// quillory-cli: command-line tools over the core library (no display needed).
#include "cli/CliCommands.h"

#include <QCoreApplication>
#include <cstdio>

namespace cli {
// Writes the text as UTF-8 bytes straight to standard output. No newline is added, so callers end
// their own lines.
void out(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}
// Works like out but writes to standard error, where usage text and failures go.
void err(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}
} // namespace cli

// Lists every registered command on standard error, in the order commands() yields them, showing
// each one's usage line and an indented help line.
static void printUsage()
{
    cli::err(QStringLiteral("usage: quillory-cli COMMAND [ARGS]\n\ncommands:\n"));
    for (const auto &[name, cmd] : cli::commands())
        cli::err(QStringLiteral("  %1 %2\n      %3\n").arg(name, cmd.usage, cmd.help));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name, so args holds the command name followed by that command's own
    // arguments.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printUsage();
        // No arguments at all is a usage error and exits with 2, while an explicit help request
        // exits with 0.
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    const auto it = cli::commands().find(name);
    if (it == cli::commands().end()) {
        cli::err(QStringLiteral("quillory-cli: unknown command '%1'\n").arg(name));
        printUsage();
        return 2;
    }
    // The command receives only the arguments after its name, and its return value becomes the
    // exit status.
    return it->second.run(args);
}
