#include "app/Application.h"
#include "platform/Dialogs.h"

#include <QFont>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {
QString demangledName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}
} // namespace

QuilloryApplication::QuilloryApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Latin and the other scripts that read well without it are laid out without OpenType
    // shaping: no kerning pairs and no ligatures, as plain rich edit controls show text, in
    // about half the time (a page of long fields is whole and scrolls sooner). Scripts that
    // need shaping to be legible (Arabic, the Indic scripts, ...) are shaped as before. Every
    // widget's font, and so every field's text, inherits the strategy.
    QFont text = QApplication::font();
    text.setStyleStrategy(QFont::PreferNoShaping);
    QApplication::setFont(text);
}

QString QuilloryApplication::unknownErrorText(const QString &message, const QString &className)
{
    return QStringLiteral("An unknown error occured:\r\n") + message + QStringLiteral(" (") + className
        + QStringLiteral(")");
}

void QuilloryApplication::ApplicationEventsOnException(const QString &message, const QString &className)
{
    Dialogs::instance().message(Dialogs::Kind::Error, unknownErrorText(message, className), nullptr);
}

bool QuilloryApplication::notify(QObject *receiver, QEvent *event)
{
    // Every event handler runs below here: whatever one throws ends here, not in Qt's event loop.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ApplicationEventsOnException(QString::fromLocal8Bit(e.what()), demangledName(typeid(e)));
    } catch (...) {
        ApplicationEventsOnException(QStringLiteral("unknown exception"), QStringLiteral("unknown"));
    }
    return false;
}
