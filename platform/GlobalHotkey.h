#pragma once
// The system-wide hotkey on X11: one key combination grabbed on the root window (with every
// combination of Num Lock and Caps Lock, so that the key works whatever their state). Where there
// is no X11 display (Wayland) there is no hotkey; `quillory --toggle` does its work there.
#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class GlobalHotkey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum class Modifier { None, Control, Alt, Shift, Super };
    struct KeyCombination {
        Modifier modifier = Modifier::None;
        quint32 keysym = 0; // X11 key symbol
        bool operator==(const KeyCombination &) const = default;
    };
    // The key of a hotkey code of the settings (1 Esc, 2..13 F1..F12, 14 Print, 15 Scroll Lock,
    // 16 Pause, 17..30 Ctrl, 31..43 Alt, 44..56 Shift, 57..69 Super); none for 0 and other codes.
    static std::optional<KeyCombination> keyForCode(int code);
    // "F11", "Ctrl+Page Up", "Super+Esc", ...
    static QString keyName(int code);

    enum class Result {
        Registered,
        NoHotkey,    // the code names no key
        Taken,       // another program holds the key
        Unavailable, // no X11 display
    };

    explicit GlobalHotkey(QObject *parent = nullptr);
    ~GlobalHotkey() override;

    // Releases the key held now, then grabs the key of code.
    Result registerCode(int code);
    // Releases the key held now (nothing when none is).
    void release();
    static bool isAvailable();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // The hotkey was pressed (queued: the handler runs from the event loop).
    void pressed();

private:
    struct Grab {
        quint8 keycode;
        quint16 modifiers;
    };
    QList<Grab> m_grabs;
    quint16 m_modifiers = 0; // without the lock keys
    quint16 m_lockMask = 0;  // Caps Lock and Num Lock
    bool m_filterInstalled = false;
    quint32 m_lastRelease = 0; // X server time of the hotkey's last release
};
