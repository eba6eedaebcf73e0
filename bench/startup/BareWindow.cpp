// The reference for the start-up benchmark: a bare Qt program with what the main window shows
// at start, and nothing else. A main window of the same size with as many QTextEdits as a page
// has fields, each with a line of HTML, and a strip of 50 tabs below them.
//
//   startup_bare FIELDS [WIDTH HEIGHT]
#include <QApplication>
#include <QMainWindow>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int fields = args.size() > 1 ? std::clamp(args.at(1).toInt(), 1, 64) : 9;
    const int width = args.size() > 3 ? args.at(2).toInt() : 1152;
    const int height = args.size() > 3 ? args.at(3).toInt() : 720;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    auto *central = new QWidget(&window);
    auto *column = new QVBoxLayout(central);
    auto *page = new QWidget(central);
    const int columns = int(std::ceil(std::sqrt(double(fields))));
    const int rows = (fields + columns - 1) / columns;
    for (int f = 0; f < fields; ++f) {
        auto *edit = new QTextEdit(page);
        edit->setHtml(QStringLiteral("<p>Item %1 <b>plan</b> the <i>next</i> step</p>").arg(f + 1));
        const int w = (width - 20) / columns, h = (height - 100) / rows;
        edit->setGeometry((f % columns) * w, (f / columns) * h, w - 4, h - 4);
    }
    column->addWidget(page, 1);
    auto *tabs = new QTabBar(central);
    for (int t = 1; t <= 50; ++t)
        tabs->addTab(QStringLiteral("Page %1").arg(t));
    column->addWidget(tabs);
    window.setCentralWidget(central);
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
