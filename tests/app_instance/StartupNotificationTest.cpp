// The "remove" message that ends a launch's feedback when a start hands its work over.
#include "platform/StartupNotification.h"

#include <gtest/gtest.h>

using namespace StartupNotification;

// Ids with only plain characters go in bare; an id with a space, a double quote or a backslash is
// wrapped in double quotes, with each quote and backslash inside it escaped by a backslash.
TEST(StartupNotification, RemoveMessageQuotesWhatNeedsIt)
{
    struct Case {
        QByteArray id;
        QByteArray message;
    };
    const Case cases[] = {
        {"thunar-1234-host-quillory_TIME5678", "remove: ID=thunar-1234-host-quillory_TIME5678"},
        {"a b", "remove: ID=\"a b\""},
        {"say \"hi\"", "remove: ID=\"say \\\"hi\\\"\""},
        {"back\\slash", "remove: ID=\"back\\\\slash\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.constData());
        // Every message ends in one zero byte, so the expected text gets that byte appended before
        // comparing.
        EXPECT_EQ(removeMessage(c.id), c.message + QByteArray(1, '\0'));
    }
}

TEST(StartupNotification, MessageGoesInPiecesOfTwentyBytes)
{
    const QByteArray message = removeMessage("launcher-42_TIME99"); // 30 bytes with the zero
    const QList<QByteArray> pieces = messagePieces(message);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0], message.left(20));
    EXPECT_EQ(pieces[1].size(), 20);
    // The last piece holds the 10 bytes left after the first 20 and is padded with 10 zero bytes
    // to a full 20.
    EXPECT_EQ(pieces[1], message.mid(20) + QByteArray(10, '\0'));
    EXPECT_EQ(messagePieces(QByteArray(20, 'x')).size(), 1) << "exactly one piece, no empty one after";
}

// In these cases the display must be non-empty and the first entry of the platform list decides:
// an empty list or a leading xcb entry, even one with options, means X11, and anything else does
// not.
TEST(StartupNotification, OnlyAnX11StartSpeaksToTheXServer)
{
    struct Case {
        const char *platform;
        const char *display;
        bool x11;
    };
    const Case cases[] = {
        {"", ":0", true},
        {"xcb", ":0", true},
        {"xcb:display=:1", ":0", true},
        {"xcb;wayland", ":0", true},
        {"wayland", ":0", false}, // Xwayland's display is there, the windows are not on it
        {"wayland;xcb", ":0", false},
        {"offscreen", ":0", false},
        {"", "", false},
        {"xcb", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " / " + c.display);
        EXPECT_EQ(launchUsesX11(c.platform, c.display), c.x11);
    }
}
