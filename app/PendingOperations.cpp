// Operations of subsystems that are not built yet. Each
// does the least that is correct today; they move to the folders of their subsystems as those
// are built.
#include "app/Identity.h"
#include "app/MainWindow.h"

#include <QComboBox>
#include <QFileInfo>

void MainWindow::ctlDescriptionMouseDown(QWidget *element, Qt::MouseButton button)
{
    Q_UNUSED(element);
    if (button == Qt::LeftButton)
        searchState = 0;
}

void MainWindow::setAutosaveInterval(int seconds)
{
    Q_UNUSED(seconds);
}
