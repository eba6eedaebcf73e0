// main() of the widget tests: one QApplication, scripted dialogs installed before any test.
#include "tests/support/ScriptedDialogs.h"

#include "app/Application.h"
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilloryApplication app(argc, argv);
    ScriptedDialogs::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
