/*
 * Maps setting codes to X11 key combinations and grabs one of them on the root window through xcb.
 * registerCode finds every key code of the key symbol and every mask for the modifier and lock
 * keys. It grabs each combination, keeping all of them or none, and installs the native filter
 * once. The filter then matches incoming key events against the stored grabs and emits pressed.
 */
#include "platform/GlobalHotkey.h"
#include "platform/X11Connection.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <X11/keysym.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

// The F1..F12 key symbols are consecutive.
quint32 functionKey(int n) { return quint32(XK_F1 + (n - 1)); }

// Takes the root window of the first screen; XCB_NONE when the setup lists no screen.
xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : XCB_NONE;
}

// xcb replies are allocated with malloc, so std::free releases them.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// Every key code that produces the key symbol.
QList<quint8> keycodesOf(xcb_connection_t *c, quint32 keysym)
{
    QList<quint8> codes;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    // With min_keycode 8 and max_keycode 255 the table has 248 rows, each of keysyms_per_keycode
    // symbols.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), quint8(count)), nullptr),
        &std::free);
    if (!mapping)
        return codes;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int k = 0; k < count; ++k) {
        for (int col = 0; col < perCode; ++col) {
            if (syms[k * perCode + col] == keysym) {
                codes.append(quint8(first + k));
                // One match is enough per key code, so each code is listed once.
                break;
            }
        }
    }
    return codes;
}

// The modifier mask that a key (Num_Lock, Super_L, Alt_L) sets, or fallback.
quint16 modifierMaskOf(xcb_connection_t *c, quint32 keysym, quint16 fallback)
{
    const QList<quint8> codes = keycodesOf(c, keysym);
    XcbReply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!map || codes.isEmpty())
        return fallback;
    const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    // The modifier map has eight rows (Shift, Lock, Control, Mod1 to Mod5), and a key in row m
    // sets bit 1 << m. Num_Lock in row 4 gives 0x10.
    for (int m = 0; m < 8; ++m) {
        for (int i = 0; i < perModifier; ++i) {
            // A slot holding 0 is empty.
            if (keys[m * perModifier + i] != 0 && codes.contains(keys[m * perModifier + i]))
                return quint16(1u << m);
        }
    }
    return fallback;
}

} // namespace

std::optional<GlobalHotkey::KeyCombination> GlobalHotkey::keyForCode(int code)
{
    using M = Modifier;
    // Ranges are offsets into F1..F12. Code 5 gives functionKey(4), F4, and code 20 gives Ctrl
    // with functionKey(4), Ctrl+F4.
    if (code == 1)
        return KeyCombination{M::None, XK_Escape};
    if (code >= 2 && code <= 13)
        return KeyCombination{M::None, functionKey(code - 1)};
    if (code == 14)
        return KeyCombination{M::None, XK_Print};
    if (code == 15)
        return KeyCombination{M::None, XK_Scroll_Lock};
    if (code == 16)
        return KeyCombination{M::None, XK_Pause};
    if (code >= 17 && code <= 28)
        return KeyCombination{M::Control, functionKey(code - 16)};
    if (code == 29)
        return KeyCombination{M::Control, XK_Prior};
    if (code == 30)
        return KeyCombination{M::Control, XK_Next};
    if (code == 31)
        return KeyCombination{M::Alt, XK_Escape};
    if (code >= 32 && code <= 43)
        return KeyCombination{M::Alt, functionKey(code - 31)};
    if (code == 44)
        return KeyCombination{M::Shift, XK_Escape};
    if (code >= 45 && code <= 56)
        return KeyCombination{M::Shift, functionKey(code - 44)};
    if (code == 57)
        return KeyCombination{M::Super, XK_Escape};
    if (code >= 58 && code <= 69)
        return KeyCombination{M::Super, functionKey(code - 57)};
    return std::nullopt;
}

QString GlobalHotkey::keyName(int code)
{
    const std::optional<KeyCombination> key = keyForCode(code);
    if (!key)
        return QStringLiteral("No Hotkey");
    QString name;
    switch (key->keysym) {
    case XK_Escape: name = QStringLiteral("Esc"); break;
    case XK_Print: name = QStringLiteral("Print"); break;
    case XK_Scroll_Lock: name = QStringLiteral("Scroll"); break;
    case XK_Pause: name = QStringLiteral("Pause"); break;
    case XK_Prior: name = QStringLiteral("Page Up"); break;
    case XK_Next: name = QStringLiteral("Page Down"); break;
    // Only the F keys reach here: F1 + 3 gives "F4".
    default: name = QStringLiteral("F%1").arg(key->keysym - XK_F1 + 1); break;
    }
    switch (key->modifier) {
    case Modifier::None: return name;
    case Modifier::Control: return QStringLiteral("Ctrl+") + name;
    case Modifier::Alt: return QStringLiteral("Alt+") + name;
    case Modifier::Shift: return QStringLiteral("Shift+") + name;
    case Modifier::Super: return QStringLiteral("Super+") + name;
    }
    return name;
}

GlobalHotkey::GlobalHotkey(QObject *parent) : QObject(parent) {}

GlobalHotkey::~GlobalHotkey()
{
    // Ungrabs before the filter goes, so no grab outlives the object.
    release();
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool GlobalHotkey::isAvailable() { return x11Connection() != nullptr; }

void GlobalHotkey::release()
{
    xcb_connection_t *c = x11Connection();
    if (c && !m_grabs.isEmpty()) {
        const xcb_window_t root = rootWindow(c);
        // Each grab is released with the exact modifier mask it was made with.
        for (const Grab &g : std::as_const(m_grabs))
            xcb_ungrab_key(c, g.keycode, root, g.modifiers);
        xcb_flush(c);
    }
    // Cleared even without a connection, so m_grabs never lists keys that are not grabbed.
    m_grabs.clear();
}

GlobalHotkey::Result GlobalHotkey::registerCode(int code)
{
    // Releasing first means a failed registration leaves no key held.
    release();
    const std::optional<KeyCombination> key = keyForCode(code);
    if (!key)
        return Result::NoHotkey;
    xcb_connection_t *c = x11Connection();
    if (!c)
        return Result::Unavailable;
    const xcb_window_t root = rootWindow(c);
    const QList<quint8> keycodes = keycodesOf(c, key->keysym);
    if (root == XCB_NONE || keycodes.isEmpty())
        return Result::Unavailable;

    switch (key->modifier) {
    case Modifier::None: m_modifiers = 0; break;
    case Modifier::Control: m_modifiers = XCB_MOD_MASK_CONTROL; break;
    case Modifier::Shift: m_modifiers = XCB_MOD_MASK_SHIFT; break;
    case Modifier::Alt: m_modifiers = modifierMaskOf(c, XK_Alt_L, XCB_MOD_MASK_1); break;
    case Modifier::Super: m_modifiers = modifierMaskOf(c, XK_Super_L, XCB_MOD_MASK_4); break;
    }
    const quint16 numLock = modifierMaskOf(c, XK_Num_Lock, XCB_MOD_MASK_2);
    m_lockMask = quint16(XCB_MOD_MASK_LOCK | numLock);
    // Four lock states per key code: one key code gives four grabs, so the key works with Caps
    // Lock and Num Lock in any state.
    const quint16 locks[] = {0, XCB_MOD_MASK_LOCK, numLock, quint16(XCB_MOD_MASK_LOCK | numLock)};

    QList<xcb_void_cookie_t> cookies;
    QList<Grab> grabs;
    for (quint8 keycode : keycodes) {
        for (quint16 lock : locks) {
            const Grab g{keycode, quint16(m_modifiers | lock)};
            grabs.append(g);
            // All grabs are sent before any is checked, and each cookie stays at the same index as
            // its Grab.
            cookies.append(xcb_grab_key_checked(c, 0, root, g.modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC));
        }
    }
    bool taken = false;
    // Successful grabs are recorded even when another one failed, so that release can undo them.
    for (int i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookies[i])) {
            taken = true; // BadAccess: another client grabbed it
            std::free(error);
        } else {
            m_grabs.append(grabs[i]);
        }
    }
    if (taken) {
        // All or nothing: one refused combination releases the ones that succeeded.
        release();
        return Result::Taken;
    }
    // The filter is installed only once, however often a key is registered.
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return Result::Registered;
}

bool GlobalHotkey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_grabs.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit marks events sent by another client; masking it keeps the type either way.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    if (key->event != key->root)
        return false; // a key for one of our windows
    bool ours = false;
    for (const Grab &g : std::as_const(m_grabs))
        ours = ours || g.keycode == key->detail;
    // 0xff keeps the eight modifier bits and drops the mouse-button bits, and the lock keys are
    // then removed. With Ctrl at 0x4 and Num Lock at 0x10 held, 0x14 reduces to 0x4 and matches
    // Ctrl+key. Ctrl+Shift with the same key does not match, because the masks must be equal.
    if (!ours || (key->state & 0xff & ~m_lockMask) != m_modifiers)
        return false;
    if (type == XCB_KEY_RELEASE) {
        // Releases are consumed too, and their time lets the next press be recognised as a repeat.
        m_lastRelease = key->time;
        return true;
    }
    // A key held down repeats as release and press with one time stamp: only the first press
    // counts, so that holding the key does not show and hide the window in turn.
    if (key->time != m_lastRelease)
        QMetaObject::invokeMethod(this, &GlobalHotkey::pressed, Qt::QueuedConnection);
    return true;
}
