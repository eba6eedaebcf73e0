/*
 * Registers a version command that prints the version text and exits with 0.
 */
#include "cli/CliCommands.h"
#include "app/Identity.h"

QUILLORY_CLI_COMMAND(version, "version", "", "print the program's version text")
{
    Q_UNUSED(args);
    cli::out(Identity::versionText() + u'\n');
    return 0;
}
