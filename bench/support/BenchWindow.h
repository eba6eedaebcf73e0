#pragma once
// The main window as the window benchmarks use it: 1280 x 800, shown and laid out, with the
// automatic temp folder and the category file at path as its current one (not loaded yet).
#include "app/MainWindow.h"
#include "tests/support/WindowTestPeer.h"
#include "storage/CategorySession.h"

#include <memory>

namespace benchwindow {

inline std::unique_ptr<MainWindow> showWindowOn(const QString &path)
{
    auto form = std::make_unique<MainWindow>();
    form->part<CategorySession>().locations().setTempPath(QStringLiteral("AUTOMATIC"));
    form->resize(1280, 800);
    form->show();
    WindowTestPeer(*form).layoutWindow();
    form->part<CategorySession>().setCategoryFileAndPath(path);
    return form;
}

} // namespace benchwindow
